// The colour conversion in plain C++, for any processor: each channel from its exact integer
// numerator (colour_formula.h), and the formula itself for the pixels that sit on an integer.
#include "capture/colour_kernels.h"

namespace korvo::colour {
namespace {

Rgb ConvertedPixel(Yuv samples) {
    const int32_t luma = kLuma * samples.y;
    const Channel red = ChannelFromNumerator(luma + kRedV * samples.v + kRedBias);
    const Channel green = ChannelFromNumerator(luma + kGreenV * samples.v + kGreenU * samples.u + kGreenBias);
    const Channel blue = ChannelFromNumerator(luma + kBlueU * samples.u + kBlueBias);
    if (red.onInteger || green.onInteger || blue.onInteger) return FormulaPixel(samples.y, samples.u, samples.v);
    return {red.value, green.value, blue.value};
}

void YuvToRgb(const YuvRow &row, const RgbLayout &layout, uint8_t *out, size_t pairs) {
    for (size_t pixel = 0; pixel < 2 * pairs; ++pixel)
        StorePixel(out, layout, pixel, ConvertedPixel(PixelSamples(row, pixel)));
}

void RgbToYuv422(const uint8_t *pixels, RgbSource source, const Yuv422Planes &planes, size_t pairs) {
    for (size_t pair = 0; pair < pairs; ++pair) {
        const Rgb first = SourcePixel(pixels, source, 2 * pair);
        const Rgb second = SourcePixel(pixels, source, 2 * pair + 1);
        planes.y[2 * pair] = Weighted(kLumaWeights, first);
        planes.y[2 * pair + 1] = Weighted(kLumaWeights, second);
        planes.u[pair] =
            uint8_t((Weighted(kBlueDifferenceWeights, first) + Weighted(kBlueDifferenceWeights, second)) >> 1);
        planes.v[pair] =
            uint8_t((Weighted(kRedDifferenceWeights, first) + Weighted(kRedDifferenceWeights, second)) >> 1);
    }
}

}  // namespace

const Kernels kPlainKernels = {YuvToRgb, RgbToYuv422};

}  // namespace korvo::colour
