// What the JPEG encoder pipe is asked to do: the quality, and the size and format of the
// frames the board writes into it, read from the pipe's payload (jpeg_pipe_params.h).
#pragma once

#include <cstdint>
#include <optional>

namespace kvcodec {

struct PipeSettings {
    int quality = 85;
    uint32_t width = 640;
    uint32_t height = 480;
    uint32_t format = 0;         // a KV_FORMAT_ code
    uint32_t bytesPerPixel = 0;  // of `format` as the board writes it

    bool SameFrames(const PipeSettings &other) const {
        return width == other.width && height == other.height && format == other.format;
    }
    uint64_t FrameBytes() const { return uint64_t(width) * height * bytesPerPixel; }
};

// The settings a payload of `length` bytes asks for, or nothing when it asks for what the
// pipe cannot do (a quality above 100, a side above 8192, a format it does not take, an odd
// width of a format that pairs pixels).
std::optional<PipeSettings> ReadPipeSettings(const void *payload, uint32_t length);

}  // namespace kvcodec
