// The Cedar's four video decoders as the DSP program reaches them, registers on peripheral
// bus 1: for channel k, Hue at 15 + 64k, Saturation at 16 + 64k, Contrast at 17 + 64k and
// Brightness at 18 + 64k. Each holds an 8-bit level: 0x80 is neutral for saturation, contrast
// and brightness; hue is a signed angle, 0 neutral, as video decoders keep it. The program's
// own adjustments are 16-bit values whose top byte is this level, so that the host changes a
// channel's picture the same way through either (the library writes a register with the top
// byte of the value it was given).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace korvo::emulator {

inline constexpr uint32_t kDecoderBus = 1;
inline constexpr uint16_t kDecoderNeutral = 0x80;
inline constexpr uint16_t kDecoderNeutralHue = 0x00;
// The program's number of the hue adjustment.
inline constexpr uint32_t kAdjustmentHue = 1;

struct DecoderAdjustment {
    uint32_t channel;
    uint32_t code;  // the program's adjustment number: 1 hue, 2 saturation, 3 contrast, 4 brightness
};

// What a register of bus 1 adjusts; nothing for a register that is no adjustment.
std::optional<DecoderAdjustment> DecoderAdjustmentAt(uint32_t reg);
// Every adjustment register of the four decoders.
std::vector<uint32_t> DecoderAdjustmentRegisters();

}  // namespace korvo::emulator
