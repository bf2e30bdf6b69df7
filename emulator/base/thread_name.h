// Names a thread of the emulator after the part of the board it plays ("video 0", "doorbell 0"),
// so that the threads of `top -H`, `perf` and /proc/PID/task/*/comm tell which part of which
// board spends the time. The kernel keeps 15 characters of a name.
#pragma once

#include <pthread.h>

#include <string>
#include <thread>

namespace korvo::emulator {

inline void NameThread(std::thread &thread, const std::string &name) {
    pthread_setname_np(thread.native_handle(), name.substr(0, 15).c_str());
}

}  // namespace korvo::emulator
