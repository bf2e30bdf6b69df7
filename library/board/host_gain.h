// The host's gain and offset on 8-bit samples of a captured image, for boards that keep
// them on the host (RGB inputs of the analog board).
#pragma once

#include <cstdint>

namespace korvo {

struct ImageView {
    uint8_t *data;
    uint32_t formatCode;
    uint32_t width;   // pixels
    uint32_t height;  // lines
    uint32_t pitch;   // bytes from one line to the next (packed formats)
};

inline constexpr uint8_t kNeutralHostAdjustment = 0x80;

// Every affected sample v becomes clamp((offset - 128) + ((gain * v) >> 7)): all colour
// bytes of 24- and 32-bit RGB, the luma plane of the planar YUV formats, the luma bytes of
// UYVY and YUY2. Other formats, and gain and offset both 128, leave the image alone.
void ApplyHostGain(const ImageView &image, uint8_t gain, uint8_t offset);

}  // namespace korvo
