// Destination format codes as users give them (0x208 or 520) and the bytes a frame of
// each takes in memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kvcapture {

// A known destination format code; nothing for text that is not one.
std::optional<int> ParseFormatCode(const std::string &text);

// The bytes of one frame: width x height x the code's bits per pixel rounded up to bytes,
// as the library sizes a buffer destination. Every planar layout fits in it.
size_t FrameBytes(int formatCode, int width, int height);

}  // namespace kvcapture
