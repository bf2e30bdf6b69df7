// `korvo-emulator ctl ...`: sends one command to the running emulator and prints
// its answer. Exit code 0 on success, 1 on any failure, 2 on a bad command line.
#pragma once

#include <span>
#include <string_view>

namespace korvo::emulator {

int RunControlClient(std::span<const std::string_view> arguments);

}  // namespace korvo::emulator
