// Failures of system calls, reported as std::system_error with what was attempted.
#pragma once

#include <cerrno>
#include <string>
#include <system_error>

namespace korvo::emulator {

[[noreturn]] inline void ThrowErrno(const std::string &what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace korvo::emulator
