/*
 * Turns a write to the trigger logic's registers into calls on TriggerLines. It reads the whole
 * register file each time, so a write to either the mask or the levels register applies both.
 */
#include "triggers/trigger_logic.h"

namespace korvo::emulator {

using namespace wire;

namespace {

constexpr uint32_t kPlainLines = kFirstRelayTrigger - kFirstPlainTrigger;

// Two registers' low bytes as one signed count: low 0x34 and high 0x12 give 0x1234, and a high
// byte of 0x80 or more gives a negative count.
int16_t Counter(std::span<const uint16_t> registers, uint32_t low, uint32_t high) {
    return static_cast<int16_t>((registers[low] & 0xFF) | (registers[high] & 0xFF) << 8);
}

}  // namespace

void TriggerLogicWritten(TriggerLines &lines, uint32_t bus, uint32_t reg, std::span<const uint16_t> registers) {
    if (bus == kTriggerBusStrobe) {
        if (reg == kStrobeForcedMask || reg == kStrobeForcedLevels) {
            lines.SetForced(0, TriggerLines::kStrobeLines, registers[kStrobeForcedMask],
                            registers[kStrobeForcedLevels]);
        } else if (reg == kStrobeWidthHigh) {
            // The width's high byte is the last of the pulse the host writes: the pulse is
            // whole now.
            TriggerLines::StrobePulse pulse{Counter(registers, kStrobeDelayLow, kStrobeDelayHigh),
                                            Counter(registers, kStrobeWidthLow, kStrobeWidthHigh)};
            for (uint32_t line = 0; line < TriggerLines::kStrobeLines; ++line)
                if (registers[kStrobePulseLine] & (1u << line)) lines.SetPulse(line, pulse);
        }
    } else if (bus == kTriggerBusPlain && (reg == kPlainFreeMask || reg == kPlainForcedLevels)) {
        // The register keeps the lines left free, so its complement is the forced mask; SetForced
        // keeps only kPlainLines bits of it.
        lines.SetForced(kFirstPlainTrigger, kPlainLines, ~uint32_t{registers[kPlainFreeMask]},
                        registers[kPlainForcedLevels]);
    }
}

}  // namespace korvo::emulator
