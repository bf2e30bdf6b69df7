/*
 * Turns a pipe payload into PipeSettings: it copies the payload over a zeroed KvJpegPipeParams,
 * refuses values out of range, fills zeros with the defaults, and adds the format's bytes per
 * pixel.
 */
#include "pipe_settings.h"

#include "jpeg_pipe_params.h"

#include <korvo/korvo.h>

#include <algorithm>
#include <cstring>

namespace kvcodec {
namespace {

constexpr uint32_t kMostSide = 8192;  // what a destination of the board holds

// Bytes per pixel of the formats the encoder takes as they are; 0 for any other.
uint32_t BytesPerPixel(uint32_t format) {
    switch (format) {
    case KV_FORMAT_RGB32: return 4;
    case KV_FORMAT_RGB24:
    case KV_FORMAT_RGB24_ALT: return 3;
    case KV_FORMAT_UYVY:
    case KV_FORMAT_YUY2: return 2;
    case KV_FORMAT_MONO8: return 1;
    default: return 0;
    }
}

}  // namespace

std::optional<PipeSettings> ReadPipeSettings(const void *payload, uint32_t length) {
    KvJpegPipeParams params{};
    // A null payload, or a short one, leaves the rest zero, so every field left out takes its
    // default.
    if (payload) std::memcpy(&params, payload, std::min<size_t>(length, sizeof params));
    PipeSettings settings;
    // These checks run on the raw values, so 0 passes here and is replaced by its default below.
    if (params.quality > 100 || params.width > kMostSide || params.height > kMostSide) return std::nullopt;
    if (params.quality) settings.quality = int(params.quality);
    if (params.width) settings.width = params.width;
    if (params.height) settings.height = params.height;
    settings.format = params.format ? params.format : KV_FORMAT_RGB32;
    settings.bytesPerPixel = BytesPerPixel(settings.format);
    if (settings.bytesPerPixel == 0) return std::nullopt;
    // The two-byte formats pair pixels, so width 641 in UYVY is refused while 640 passes.
    if (settings.bytesPerPixel == 2 && settings.width % 2 != 0) return std::nullopt;
    return settings;
}

}  // namespace kvcodec
