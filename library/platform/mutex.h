// The unnamed mutex of one process: recursive per thread, with timed waits.
#pragma once

#include <mutex>

namespace korvo::platform {

using RecursiveTimedMutex = std::recursive_timed_mutex;

}  // namespace korvo::platform
