// The colour conversion's arithmetic, and why the fast paths may use integers for it.
//
// YUV to RGB is defined in double precision: Y' = (Y - 16) * 1.164, R = Y' + (V - 128) * 1.596,
// G = Y' - (V - 128) * 0.813 - (U - 128) * 0.391, B = Y' + (U - 128) * 2.018, each clamped
// (not above 0 -> 0, not below 255 -> 255) and truncated. FormulaPixel is exactly that, and what
// every path must give.
//
// Each channel's real value is N / 1000 with N = 1164a + 1596b (R), 1164a - 813b - 391c (G),
// 1164a + 2018c (B), a = Y - 16, b = V - 128, c = U - 128: integers of at most 19 bits, exact in
// 32-bit integers and in float. The double computation is within 1e-12 of N / 1000, and a value
// that is not a multiple of 1000 lies at least 0.001 from every integer, so there the formula's
// channel is floor(N / 1000), clamped. Only where N = 1000k with k >= 1 may the double value fall
// just below k (truncated to k - 1, depending on how 1.164, 1.596... and each product round): the
// paths compute floor((N - 1) / 1000), which is that channel everywhere else, and hand the pixels
// where N - 1 leaves 999 over to the formula: FormulaPixel, or the vector paths' own copy of it
// in double lanes, which rounds each operation the same way. N = 0 (black) is never handed over:
// N - 1 = -1 truncates to 0 and leaves -1. The exhaustive test compares every (Y, U, V) on every
// path.
//
// RGB to planar 4:2:2 is defined in 16-bit integers and needs nothing of the kind.
#pragma once

#include <algorithm>
#include <cstdint>

namespace korvo::colour {

struct Rgb {
    uint8_t r, g, b;
};

// The defining double-precision formula. Compiled without contraction into fused
// multiply-adds, which would round differently.
Rgb FormulaPixel(int y, int u, int v);

// N's weights, and N's constant part (the weights times -16 and -128) less the 1 the paths
// subtract: N - 1 = kLuma * Y + the channel's weights times U and V + its bias.
inline constexpr int kLuma = 1164;
inline constexpr int kRedV = 1596;
inline constexpr int kGreenV = -813;
inline constexpr int kGreenU = -391;
inline constexpr int kBlueU = 2018;
inline constexpr int kRedBias = -(kLuma * 16 + kRedV * 128) - 1;
inline constexpr int kGreenBias = -(kLuma * 16 + kGreenV * 128 + kGreenU * 128) - 1;
inline constexpr int kBlueBias = -(kLuma * 16 + kBlueU * 128) - 1;

// One channel from its N - 1 (`numerator`): floor(N / 1000) clamped to 0..255, and whether N
// is a multiple of 1000 from 1000 up, where only the formula decides. Negative values truncate
// towards zero, which the clamp makes 0 all the same.
struct Channel {
    uint8_t value;
    bool onInteger;
};
inline Channel ChannelFromNumerator(int32_t numerator) {
    const int32_t whole = numerator / 1000;
    const bool onInteger = numerator - whole * 1000 == 999;
    return {uint8_t(std::clamp(whole, 0, 255)), onInteger};
}

// RGB to 4:2:2 in 16-bit fixed point (BT.709 studio-range weights scaled by 128): each of Y,
// Cb and Cr is (weights . (R, G, B) + bias) >> 7, saturated to 0..255. The results always lie
// in 16..235 (Y) and 16..239 (Cb, Cr) for 8-bit inputs; the saturation is kept as written.
struct RgbWeights {
    int red, green, blue, bias;
};
inline constexpr RgbWeights kLumaWeights{23, 79, 8, 2048};
inline constexpr RgbWeights kBlueDifferenceWeights{-13, -43, 56, 16384};
inline constexpr RgbWeights kRedDifferenceWeights{56, -51, -5, 16384};

inline uint8_t Weighted(const RgbWeights &weights, Rgb pixel) {
    const int sum = weights.red * pixel.r + weights.green * pixel.g + weights.blue * pixel.b + weights.bias;
    return uint8_t(std::clamp(sum >> 7, 0, 255));
}

}  // namespace korvo::colour
