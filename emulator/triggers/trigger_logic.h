// The board's trigger logic as the host drives it through CMD_PERIPHERAL when the DSP
// program leaves the triggers to it. Bus 4 holds lines 0-3: register 0x20 the forced mask,
// 0x21 the forced levels, and their timed pulse (register 6 = 1 << line, 7/8 the delay's low
// and high byte, 9/10 the width's). Bus 3 holds lines 4-11 (bit n - 4 for line n): register
// 6 the complement of the forced mask, register 2 the forced levels. The registers keep what
// was written; each write is passed on to the lines at once.
#pragma once

#include "triggers/trigger_lines.h"

#include <cstdint>
#include <span>

namespace korvo::emulator {

// After the host wrote register `reg` of peripheral bus `bus`, whose registers now hold
// `registers` (indexed by register number). Other buses and registers are not the trigger
// logic's and change nothing.
void TriggerLogicWritten(TriggerLines &lines, uint32_t bus, uint32_t reg, std::span<const uint16_t> registers);

}  // namespace korvo::emulator
