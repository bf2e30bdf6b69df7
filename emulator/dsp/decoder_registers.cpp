#include "dsp/decoder_registers.h"

namespace korvo::emulator {
namespace {

constexpr uint32_t kChannels = 4;
constexpr uint32_t kRegistersPerDecoder = 64;
// Hue, saturation, contrast and brightness lie in this order from here, as the program
// numbers them from 1.
constexpr uint32_t kFirstAdjustment = 15;
constexpr uint32_t kAdjustments = 4;

}  // namespace

std::optional<DecoderAdjustment> DecoderAdjustmentAt(uint32_t reg) {
    uint32_t channel = reg / kRegistersPerDecoder, offset = reg % kRegistersPerDecoder;
    if (channel >= kChannels || offset < kFirstAdjustment || offset >= kFirstAdjustment + kAdjustments)
        return std::nullopt;
    return DecoderAdjustment{channel, offset - kFirstAdjustment + 1};
}

std::vector<uint32_t> DecoderAdjustmentRegisters() {
    std::vector<uint32_t> registers;
    for (uint32_t channel = 0; channel < kChannels; ++channel)
        for (uint32_t offset = 0; offset < kAdjustments; ++offset)
            registers.push_back(channel * kRegistersPerDecoder + kFirstAdjustment + offset);
    return registers;
}

}  // namespace korvo::emulator
