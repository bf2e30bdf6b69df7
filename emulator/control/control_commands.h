// The commands of the control interface: one table, one function per command.
#pragma once

#include "board/machine.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace korvo::emulator {

struct ControlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs one command line ("pci 0"); answers its output, one line per item, or
// throws ControlError.
std::string RunControlCommand(Machine &machine, std::string_view line);

}  // namespace korvo::emulator
