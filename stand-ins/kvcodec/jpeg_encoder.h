// Frames as the board writes them (32-bit BGRx, 24-bit BGR or RGB, 8-bit grey, UYVY, YUY2)
// compressed to baseline JPEG with libjpeg-turbo. The compressed bytes land in a buffer the
// encoder keeps and grows, so a stream of frames allocates only while the pictures grow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kvcodec {

struct FrameView {
    const uint8_t *pixels;
    uint32_t width;
    uint32_t height;
    uint32_t pitch;   // bytes from one line to the next
    uint32_t format;  // a KV_FORMAT_ code the pipe takes (pipe_settings.h)
};

class JpegEncoder {
public:
    JpegEncoder() = default;
    JpegEncoder(const JpegEncoder &) = delete;
    JpegEncoder &operator=(const JpegEncoder &) = delete;
    ~JpegEncoder();

    // The JPEG of `frame` at `quality` (1 to 100), valid until the next call; empty, with the
    // reason in `error`, when libjpeg refuses it.
    std::span<const uint8_t> Encode(const FrameView &frame, int quality, std::string &error);

    // libjpeg's output manager: writes into the encoder's buffer, growing it as needed.
    struct Output;

private:
    uint8_t *bytes_ = nullptr;  // malloc'd: libjpeg's callbacks grow it, and may not throw
    size_t capacity_ = 0;
    std::vector<uint8_t> row_;  // one line as libjpeg takes it, for the formats it cannot take as they are
};

}  // namespace kvcodec
