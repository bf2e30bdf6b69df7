// The Camera Link tap and bit modes, by the code a video configuration's cameraLinkMode
// carries: 0 8-bit, 2 10-bit, 3 24-bit RGB, 4 dual 8-bit, 5 dual 10-bit. The board
// reassembles two taps into one picture, so the taps show in the link's status and not in
// the frames.
#pragma once

#include <cstdint>
#include <optional>

namespace korvo::emulator {

struct LinkMode {
    int32_t code;
    uint32_t bits;  // per sample
    uint32_t taps;  // pixels per clock
    bool rgb;       // three samples a pixel, else one
};

// Empty for a code that names no mode.
std::optional<LinkMode> FindLinkMode(int32_t code);
// What a board shows for a code that names no mode: the plain 8-bit mode.
LinkMode LinkModeOr8Bit(int32_t code);

}  // namespace korvo::emulator
