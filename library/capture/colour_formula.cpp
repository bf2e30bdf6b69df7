/*
 * Computes one pixel by the defining double-precision YUV-to-RGB formula, each channel clamped and
 * then truncated.
 */
#include "capture/colour_formula.h"

namespace korvo::colour {
namespace {

uint8_t Clamped(double value) {
    if (value <= 0) return 0;
    if (value >= 255) return 255;
    // Here the value lies strictly between 0 and 255, so the cast truncates it.
    return uint8_t(value);
}

}  // namespace

Rgb FormulaPixel(int y, int u, int v) {
    const double luma = (y - 16) * 1.164;
    return {Clamped(luma + (v - 128) * 1.596), Clamped(luma - (v - 128) * 0.813 - (u - 128) * 0.391),
            Clamped(luma + (u - 128) * 2.018)};
}

}  // namespace korvo::colour
