// The row kernels of one instruction set, which the colour conversion chooses between at run
// time. Each converts whole pixel pairs and gives the same bytes as the others.
#pragma once

#include "capture/colour_layouts.h"

#include <cstddef>

namespace korvo::colour {

struct Kernels {
    // `pairs` pixel pairs of `row` into `out`, laid out as `layout`.
    void (*yuvToRgb)(const YuvRow &row, const RgbLayout &layout, uint8_t *out, size_t pairs);
    // `pairs` pixel pairs from `pixels` into the planes, from their start.
    void (*rgbToYuv422)(const uint8_t *pixels, RgbSource source, const Yuv422Planes &planes, size_t pairs);
};

// A 32-bit lane of two 16-bit weights for a dot product: `low` times the lane's low half,
// `high` its high half.
constexpr int32_t WordWeights(int low, int high) { return int32_t(uint32_t(uint16_t(high)) << 16 | uint16_t(low)); }

// A 32-bit lane of signed byte weights for a pixel of `source` (24-bit pixels widened to
// 4-byte lanes keep their order): each weight at its channel's byte.
constexpr int32_t ByteWeights(RgbSource source, const RgbWeights &weights) {
    const SourceBytes at = SourceBytesOf(source);
    return int32_t(uint32_t(uint8_t(int8_t(weights.red))) << (8 * at.red) |
                   uint32_t(uint8_t(int8_t(weights.green))) << (8 * at.green) |
                   uint32_t(uint8_t(int8_t(weights.blue))) << (8 * at.blue));
}

// Plain C++ for any processor; the tails of the other paths' rows.
extern const Kernels kPlainKernels;
// AVX2, on processors that have it.
extern const Kernels kAvx2Kernels;
// AVX-512 with the byte permutes and dot products (F, BW, VL, VBMI, VNNI).
extern const Kernels kAvx512Kernels;

}  // namespace korvo::colour
