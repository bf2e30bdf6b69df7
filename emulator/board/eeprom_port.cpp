/*
 * Serves the host's EEPROM commands. A command is pending while the control register's done bit is
 * clear, and it is decoded from the low two bits. Writing the idle value back sets done again and
 * ends the command.
 */
#include "board/eeprom_port.h"

namespace korvo::emulator {
namespace {

constexpr uint32_t kCommandMask = 0x3;
constexpr uint32_t kCommandWriteEnable = 0;
constexpr uint32_t kSizeShift = 3;

}  // namespace

// Size code 4 shifted left by 3 gives 32, which is then ORed with the done bit.
uint32_t EepromIdleControl() { return (Eeprom::kSizeCode << kSizeShift) | wire::reg::kEepromDone; }

void ServiceEepromPort(RegisterFile &registers, Eeprom &eeprom) {
    uint32_t control = registers.Read(wire::reg::kEepromControl);
    if (control & wire::reg::kEepromDone) return;

    uint32_t address = registers.Read(wire::reg::kEepromAddress);
    switch (control & kCommandMask) {
    case kCommandWriteEnable: eeprom.SetWriteEnable(address); break;
    case wire::reg::kEepromCommandWrite:
        // Only the low 16 bits of the data register are kept; Eeprom::Write drops the word unless
        // writing is enabled and the word is in the upper half.
        eeprom.Write(address, static_cast<uint16_t>(registers.Read(wire::reg::kEepromData)));
        break;
    case wire::reg::kEepromCommandRead: registers.Write(wire::reg::kEepromData, eeprom.Read(address)); break;
    default:  // command 3 does nothing on this part
        break;
    }
    registers.Write(wire::reg::kEepromControl, EepromIdleControl());
}

}  // namespace korvo::emulator
