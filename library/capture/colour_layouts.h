// Where the colour conversion finds a pixel's samples and puts its result: one row of a YUV
// image (packed UYVY or YUY2, or the planes of 4:2:0) and the three RGB layouts it writes. The
// instruction-set paths share these, for the pixels they leave to the scalar code.
#pragma once

#include "capture/colour_formula.h"

#include <cstddef>
#include <cstdint>

namespace korvo::colour {

enum class YuvLayout { Uyvy, Yuy2, Planar };

// One row of YUV samples from pixel pair 0 on: packed rows have 4 bytes per pair in `luma`;
// a planar row has its Y row in `luma` and one U and one V sample per pair.
struct YuvRow {
    YuvLayout layout;
    const uint8_t *luma;
    const uint8_t *u = nullptr;
    const uint8_t *v = nullptr;

    // The same row from pair `pair` on.
    YuvRow From(size_t pair) const {
        if (layout == YuvLayout::Planar) return {layout, luma + 2 * pair, u + pair, v + pair};
        return {layout, luma + 4 * pair};
    }
};

struct Yuv {
    int y, u, v;
};

// Where a packed pair's samples lie in its 4 bytes.
struct PackedOffsets {
    int y0, u, y1, v;
};
constexpr PackedOffsets PackedOffsetsOf(YuvLayout layout) {
    return layout == YuvLayout::Uyvy ? PackedOffsets{1, 0, 3, 2} : PackedOffsets{0, 1, 2, 3};
}

inline Yuv PixelSamples(const YuvRow &row, size_t pixel) {
    const size_t pair = pixel / 2;
    if (row.layout == YuvLayout::Planar) return {row.luma[pixel], row.u[pair], row.v[pair]};
    const PackedOffsets at = PackedOffsetsOf(row.layout);
    const uint8_t *group = row.luma + 4 * pair;
    return {group[pixel % 2 ? at.y1 : at.y0], group[at.u], group[at.v]};
}

// An RGB destination: 3 or 4 bytes per pixel and where each channel goes. A 4-byte pixel's
// fourth byte is never written.
struct RgbLayout {
    int bytesPerPixel;
    int red, green, blue;
};
inline constexpr RgbLayout kBgr24{3, 2, 1, 0};
inline constexpr RgbLayout kBgrx32{4, 2, 1, 0};
inline constexpr RgbLayout kRgb24{3, 0, 1, 2};

inline void StorePixel(uint8_t *row, const RgbLayout &layout, size_t pixel, Rgb colour) {
    uint8_t *at = row + pixel * size_t(layout.bytesPerPixel);
    at[layout.red] = colour.r;
    at[layout.green] = colour.g;
    at[layout.blue] = colour.b;
}

// An RGB source for the 4:2:2 direction: 24-bit pixels are R, G, B; 32-bit ones B, G, R and a
// byte not read.
enum class RgbSource { Rgb24, Bgrx32 };

struct SourceBytes {
    int bytesPerPixel;
    int red, green, blue;
};
constexpr SourceBytes SourceBytesOf(RgbSource source) {
    return source == RgbSource::Rgb24 ? SourceBytes{3, 0, 1, 2} : SourceBytes{4, 2, 1, 0};
}

inline Rgb SourcePixel(const uint8_t *pixels, RgbSource source, size_t pixel) {
    const SourceBytes bytes = SourceBytesOf(source);
    const uint8_t *at = pixels + size_t(bytes.bytesPerPixel) * pixel;
    return {at[bytes.red], at[bytes.green], at[bytes.blue]};
}

// The planes of a 4:2:2 destination: one Y per pixel, one U and one V per pixel pair.
struct Yuv422Planes {
    uint8_t *y, *u, *v;
};

}  // namespace korvo::colour
