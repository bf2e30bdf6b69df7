// The name under which the processes of the machine share what they know of one board:
// its reference count (which process is first or last) and its command mutex. What they
// know holds for one start of the board only: once its driver starts again, a process
// that used the earlier start and has not finished yet must not make a new user believe
// the board already runs its program.
#pragma once

#include "driver/kernel_interface.h"

#include <cstdint>
#include <string>

namespace korvo {

// "DM642 %d" with the device number, followed by the start of the board the open channel
// names, when its driver tells it (the 32-bit driver does not: one name for every start).
std::string BoardReferenceName(int32_t deviceNumber, IKernelInterface2 &channel);

}  // namespace korvo
