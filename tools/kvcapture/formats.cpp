/*
 * Checks user-given format codes against a fixed list and sizes a frame from the bits per pixel
 * held in a code's low byte.
 */
#include "formats.h"

#include <korvo/korvo.h>
#include <korvo_base/numbers.h>

#include <algorithm>

namespace kvcapture {
namespace {

const int kFormatCodes[] = {
    KV_FORMAT_RGB555,
    KV_FORMAT_RGB565,
    KV_FORMAT_RGB24,
    KV_FORMAT_RGB32,
    KV_FORMAT_YUV420_PLANAR,
    KV_FORMAT_UYVY,
    KV_FORMAT_YUY2,
    KV_FORMAT_YUV422_PLANAR,
    KV_FORMAT_YUV422_PLANAR10,
    KV_FORMAT_MONO8,
    KV_FORMAT_MONO10,
    KV_FORMAT_MONO12,
    KV_FORMAT_MONO14,
    KV_FORMAT_MONO16,
    KV_FORMAT_BYTE_STREAM,
    KV_FORMAT_MONO8_FLAGGED,
    KV_FORMAT_RGB_PLANAR,
    KV_FORMAT_YUV444_PLANAR,
    KV_FORMAT_YUV444_PLANAR10,
    KV_FORMAT_RGB24_ALT,
};

}  // namespace

std::optional<int> ParseFormatCode(const std::string &text) {
    // A number the parser rejects and one missing from kFormatCodes both give nothing.
    auto code = korvo::base::ParseNumber(text, 0, 0xFFFF);
    if (!code || std::find(std::begin(kFormatCodes), std::end(kFormatCodes), *code) == std::end(kFormatCodes))
        return std::nullopt;
    return int(*code);
}

size_t FrameBytes(int formatCode, int width, int height) {
    // Bits rounded up to whole bytes: a low byte of 12 gives (12 + 7) / 8 = 2.
    size_t bytesPerPixel = ((formatCode & 0xFF) + 7) / 8;
    // Widened before multiplying so large frames do not overflow int.
    return size_t(width) * size_t(height) * bytesPerPixel;
}

}  // namespace kvcapture
