// The Birch HD's scaler: what size the frames leave the board at. Three ways reach it, one
// per generation of the board, and the program follows whichever the host used:
//
// - CMD_HD_WINDOW {0; source width, source height, ROI left, ROI top, destination width,
//   destination height as 16-bit values}: sub-identifier 4 only (others answer -1, their
//   scalers have no window command); frames come at the destination size.
// - Registers 8-10 on sub-identifier 3: 8 the source size, 9 the ROI's corner, 10 the
//   destination size (height << 16 | width); frames come at the destination size. 0x07FF07FF
//   in register 10 is the scaler at rest: no window.
// - The column and line masks (2048 bits each, bit n in byte n / 8, bit n % 8), on any
//   board, once bit 1 of register 32 is set: a set bit within the input picture keeps that
//   column (line), so the frames are as wide as the column mask has bits set among the
//   input's columns, and as high likewise. (The host's masks also mark the columns outside
//   its region of interest; with a region narrower than the input those count too.)
//
// Masks, once enabled, come before a window. CMD_SCALER_RESET clears the window; the masks
// stay, as a host sends the reset after them. Everything starts afresh with each program.
#pragma once

#include "dsp/command_block.h"
#include "video/video.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace korvo::emulator {

class Scaler {
public:
    static constexpr uint32_t kMaskBytes = 256;
    static constexpr uint32_t kSourceRegister = 8, kCornerRegister = 9, kDestinationRegister = 10;
    static constexpr uint32_t kMaskEnableRegister = 32, kMaskEnableBit = 0x02;
    static constexpr uint32_t kRestingWindow = 0x07FF07FF;

    explicit Scaler(uint32_t variant) : variant_(variant) {}

    void Reset() { *this = Scaler(variant_); }
    // CMD_HD_WINDOW's block; 0 or -1 with the reason.
    int32_t SetWindow(const Parameters &parameters, std::optional<std::string_view> &refusal);
    void SetColumnMask(std::span<const uint8_t> mask) { Copy(mask, columns_); }
    void SetLineMask(std::span<const uint8_t> mask) { Copy(mask, lines_); }
    void ClearWindow() { window_.reset(); }
    void RegisterWritten(uint32_t reg, uint32_t value);

    // The frames' size for this input; empty: the input's own.
    std::optional<FrameSize> Output(FrameSize input) const;

private:
    using Mask = std::array<uint8_t, kMaskBytes>;
    static void Copy(std::span<const uint8_t> from, std::optional<Mask> &to);
    static uint32_t SetBitsBelow(const Mask &mask, uint32_t end);

    uint32_t variant_;
    std::optional<FrameSize> window_;
    std::optional<Mask> columns_, lines_;
    bool masksEnabled_ = false;
};

}  // namespace korvo::emulator
