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

// The pixels a vector path leaves to the formula (colour_formula.h), written over its own
// result: bit i of masks[m] stands for pixel m * pixelsPerMask + i of `row` and `out`.
void WriteFormulaPixels(const YuvRow &row, const RgbLayout &layout, uint8_t *out, const uint16_t *masks, size_t count,
                        size_t pixelsPerMask);

// Plain C++ for any processor; the tails of the other paths' rows.
extern const Kernels kPlainKernels;
// AVX2 (with FMA-free float arithmetic), on processors that have it.
extern const Kernels kAvx2Kernels;
// AVX-512 with the byte permutes and 16-bit dot products (F, BW, VBMI, VNNI).
extern const Kernels kAvx512Kernels;

}  // namespace korvo::colour
