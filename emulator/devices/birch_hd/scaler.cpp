/*
 * Decides the size frames leave the scaler at, from a window set by command or by register 10, or
 * from the kept columns and lines of the masks. Output tries the masks first when they are enabled
 * and both are present, then the window, whose emptiness leaves the input's own size.
 */
#include "devices/birch_hd/scaler.h"

#include <algorithm>

namespace korvo::emulator {
namespace {

constexpr uint32_t kWindowVariant = 4;
constexpr uint32_t kRegisterWindowVariant = 3;
constexpr uint32_t kMostSide = 4096;

bool Fits(uint32_t side) { return side > 0 && side <= kMostSide; }

}  // namespace

int32_t Scaler::SetWindow(const Parameters &parameters, std::optional<std::string_view> &refusal) {
    if (variant_ != kWindowVariant) {
        refusal = "this board's scaler has no window command";
        return kCommandRefused;
    }
    // Six 16-bit values from byte 4: source width, height, ROI left, top, destination width, height.
    auto half = [&](size_t index) {
        // Value i sits in word 1 + i / 2, low half for even i: destination width (i = 4) is word
        // 3's low 16 bits.
        uint32_t word = parameters.Word(1 + index / 2);
        return index % 2 == 0 ? word & 0xFFFF : word >> 16;
    };
    // Only the source and destination sides are checked; the ROI corner is neither checked nor
    // kept.
    if (!Fits(half(0)) || !Fits(half(1)) || !Fits(half(4)) || !Fits(half(5))) {
        refusal = "a window side is 0 or larger than 4096";
        return kCommandRefused;
    }
    window_ = FrameSize{half(4), half(5)};
    return 0;
}

void Scaler::RegisterWritten(uint32_t reg, uint32_t value) {
    if (reg == kMaskEnableRegister) masksEnabled_ = (value & kMaskEnableBit) != 0;
    if (reg != kDestinationRegister || variant_ != kRegisterWindowVariant) return;
    FrameSize size{value & 0xFFFF, value >> 16};
    // The resting value or a side out of range clears the window instead of being refused.
    if (value == kRestingWindow || !Fits(size.width) || !Fits(size.height))
        window_.reset();
    else
        window_ = size;
}

std::optional<FrameSize> Scaler::Output(FrameSize input) const {
    if (masksEnabled_ && columns_ && lines_) {
        FrameSize kept{SetBitsBelow(*columns_, input.width), SetBitsBelow(*lines_, input.height)};
        // Masks that keep no column or no line of this input give way to the window.
        if (kept.width > 0 && kept.height > 0) return kept;
    }
    return window_;
}

void Scaler::Copy(std::span<const uint8_t> from, std::optional<Mask> &to) {
    to.emplace();
    std::copy_n(from.begin(), std::min(from.size(), to->size()), to->begin());
}

uint32_t Scaler::SetBitsBelow(const Mask &mask, uint32_t end) {
    uint32_t count = 0;
    // Only the mask's 2048 bits count, so a 3000-column input is judged by its first 2048 columns.
    for (uint32_t bit = 0; bit < std::min<uint32_t>(end, kMaskBytes * 8); ++bit)
        count += (mask[bit / 8] >> (bit % 8)) & 1;
    return count;
}

}  // namespace korvo::emulator
