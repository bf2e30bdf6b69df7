// Pixel layouts of surfaces and bitmaps, and the one drawing operation libddraw needs:
// part of a picture, scaled to the nearest pixel and converted, over the whole of another.
// The screen's pictures are RGB of any channel masks; what is drawn may also be packed YUV
// (BT.601, studio range, as the boards deliver it) or 8-bit grey.
#pragma once

#include "ddraw.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ddraw {

struct PixelLayout {
    enum class Kind { kRgb, kUyvy, kYuy2, kGrey };
    Kind kind = Kind::kRgb;
    uint32_t bitsPerPixel = 32;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;  // kRgb only

    uint32_t BytesPerPixel() const { return (bitsPerPixel + 7) / 8; }
    bool operator==(const PixelLayout &) const = default;
};

// RGB of 15 (5-5-5), 16 (5-6-5), 24 or 32 bits with the usual masks; nothing for other counts.
std::optional<PixelLayout> RgbLayout(uint32_t bitsPerPixel);
// What a surface request's pixel format asks for: an RGB bit count (with the RGB flag, or
// with the FourCC flag and FourCC 0), or the FourCC "UYVY" or "YUY2". Nothing otherwise.
std::optional<PixelLayout> LayoutOf(const DDPIXELFORMAT &format);
DDPIXELFORMAT PixelFormatOf(const PixelLayout &layout);

struct SourcePicture {
    const uint8_t *data;  // the top row
    ptrdiff_t pitch;      // negative when the rows go upwards in memory
    int32_t width, height;
    PixelLayout layout;
};

struct TargetPicture {
    uint8_t *data;
    size_t pitch;
    int32_t width, height;
    PixelLayout layout;  // RGB
    bool mostSignificantFirst = false;
};

// The pixel value of an RGB colour (0xRRGGBB) in an RGB layout.
uint32_t PixelOf(const PixelLayout &layout, uint32_t rgb);

// Draws `from` (inside `source`) scaled over the whole of `target`. False when `from` lies
// outside the source or either picture's layout is not one it draws.
bool StretchInto(const SourcePicture &source, const RECT &from, const TargetPicture &target);

}  // namespace ddraw
