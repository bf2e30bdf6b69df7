// The DSP's PCI EEPROM registers: address, data and control. The host writes a
// command into the control register, which clears its done bit; the board carries
// the command out and sets done again.
#pragma once

#include "board/eeprom.h"
#include "bus/register_file.h"

namespace korvo::emulator {

// The control register's value when no command is pending.
uint32_t EepromIdleControl();

// Carries out a pending command, if any.
void ServiceEepromPort(RegisterFile &registers, Eeprom &eeprom);

}  // namespace korvo::emulator
