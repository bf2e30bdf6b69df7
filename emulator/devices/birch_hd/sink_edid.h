// The display data the Birch HD's digital receiver offers a source: one EDID 1.3 block of a
// 1080p sink (preferred mode 1920 x 1080 at 60 Hz), so that a source connected to the board
// sends the picture the board captures best.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvo::emulator {

inline constexpr size_t kEdidBlockBytes = 128;

// The block of board `boardNumber` (its serial number), checksum included.
std::array<uint8_t, kEdidBlockBytes> SinkEdid(unsigned boardNumber);

}  // namespace korvo::emulator
