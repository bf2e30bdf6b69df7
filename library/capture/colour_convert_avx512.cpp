// The colour conversion with AVX-512 (F, BW, VL, VBMI, VNNI), 16 pixels a step for YUV to RGB
// and 64 for RGB to 4:2:2. The functions carry the instruction set themselves rather than the
// file being compiled for it: what the compiler emits out of line from shared headers must
// still run on any processor.
//
// YUV to RGB: byte permutes put each pixel's (Y, V) and (Y, U) into 16-bit halves of its 32-bit
// lane, 16-bit dot products give each channel's N - 1 exactly (colour_formula.h), and float
// divides it by 1000 (truncated; N - 1 needs 19 bits, float holds 24 exactly, and 0.001f lies
// above 0.001 so a multiple of 1000 never drops below its quotient). A dot product gives back
// the remainder, 999 for the pixels on an integer; the blocks holding one are then written again
// by the formula in double lanes.
#include "capture/colour_kernels.h"

// GCC 12's AVX-512 intrinsics start their results from a deliberately undefined vector, which
// its own uninitialised-use warnings then report at every call (later releases do not).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <immintrin.h>

#include <algorithm>
#include <array>

#define KORVO_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vnni")))
// The steps of the inner loops, which must not cost a call each.
#define KORVO_AVX512_STEP KORVO_AVX512 inline __attribute__((always_inline))

namespace korvo::colour {
namespace {

using Bytes64 = std::array<uint8_t, 64>;

constexpr size_t kBlockPairs = 8;  // 16 pixels

// The block's samples in one vector. Packed rows: the 32 bytes of its 8 pairs as they lie.
// Planar rows: 16 Y, then 8 U, then 8 V.
// Per pixel lane: byte 0 the pixel's Y, byte 2 its pair's V (`chromaIsV`) or U; bytes 1 and 3
// are zeroed by the permute's mask.
constexpr Bytes64 LumaChromaIndex(YuvLayout layout, bool chromaIsV) {
    Bytes64 index{};
    for (int pixel = 0; pixel < 16; ++pixel) {
        const int pair = pixel / 2;
        if (layout == YuvLayout::Planar) {
            index[4 * pixel] = uint8_t(pixel);
            index[4 * pixel + 2] = uint8_t((chromaIsV ? 24 : 16) + pair);
        } else {
            const PackedOffsets at = PackedOffsetsOf(layout);
            index[4 * pixel] = uint8_t(4 * pair + (pixel % 2 ? at.y1 : at.y0));
            index[4 * pixel + 2] = uint8_t(4 * pair + (chromaIsV ? at.v : at.u));
        }
    }
    return index;
}

struct GatherIndex {
    Bytes64 lumaV, lumaU;
};
constexpr GatherIndex kGather[] = {
    {LumaChromaIndex(YuvLayout::Uyvy, true), LumaChromaIndex(YuvLayout::Uyvy, false)},
    {LumaChromaIndex(YuvLayout::Yuy2, true), LumaChromaIndex(YuvLayout::Yuy2, false)},
    {LumaChromaIndex(YuvLayout::Planar, true), LumaChromaIndex(YuvLayout::Planar, false)},
};

// After packing, 128-bit lane L holds pixels 4L..4L+3 as B0-3, G0-3, R0-3, R0-3; this index
// lays them out as `layout` from byte 0.
constexpr Bytes64 ScatterIndex(const RgbLayout &layout) {
    Bytes64 index{};
    for (int pixel = 0; pixel < 16; ++pixel) {
        const int lane = 16 * (pixel / 4), within = pixel % 4;
        uint8_t *at = &index[size_t(layout.bytesPerPixel * pixel)];
        at[layout.blue] = uint8_t(lane + within);
        at[layout.green] = uint8_t(lane + 4 + within);
        at[layout.red] = uint8_t(lane + 8 + within);
    }
    return index;
}
constexpr Bytes64 kBgr24Scatter = ScatterIndex(kBgr24);
constexpr Bytes64 kBgrx32Scatter = ScatterIndex(kBgrx32);
constexpr Bytes64 kRgb24Scatter = ScatterIndex(kRgb24);

const Bytes64 &ScatterFor(const RgbLayout &layout) {
    if (layout.bytesPerPixel == 4) return kBgrx32Scatter;
    return layout.red == kRgb24.red ? kRgb24Scatter : kBgr24Scatter;
}

// The bytes a block writes: 16 whole 3-byte pixels, or 16 4-byte pixels without their fourth.
__mmask64 StoreMask(const RgbLayout &layout) {
    return layout.bytesPerPixel == 4 ? __mmask64(0x7777777777777777) : (__mmask64(1) << 48) - 1;
}

KORVO_AVX512 __m512i Load(const Bytes64 &bytes) { return _mm512_loadu_si512(bytes.data()); }

// The numerators reach the float divide without a conversion: each lane holds the bits of the
// float 2^23 + N - 1 + 300000 (a float from 2^23 up has a step of 1, so the integer added to
// 2^23's bits is its value; N - 1 + 300000 lies in 0..2^20), the offset keeping it positive.
// One fused multiply-add then gives (2^23 + m) * 0.001f - (2^23 * 0.001f + 300), rounded once:
// m * 0.001f - 300 with m = N - 1 + 300000, which is (N - 1) * 0.001f plus 300 * (1000 * 0.001f
// - 1), under 2e-5. The constant is a float exactly (a multiple of 2^-10 below 2^14), and the
// result lies within 1e-4 of (N - 1) / 1000, never below it for N - 1 >= 0: truncated, it is the
// quotient as before. The remainder comes out offset by the same bits.
constexpr int32_t kFloatBits = 0x4B000000 + 300000;
constexpr float kFloatOffset = 8388608.0f * 0.001f + 300.0f;
static_assert(double(kFloatOffset) == 8388608.0 * double(0.001f) + 300.0, "the offset must be exact");

struct Constants {
    __m512i lumaV, lumaU, scatter;
    __m512i red, greenV, greenU, blue;
    __m512i redBias, greenBias, blueBias;
    __m512i minusThousand, lastRemainder;
    __m512 thousandth, floatOffset;
    __mmask64 store;
};

KORVO_AVX512 Constants MakeConstants(YuvLayout source, const RgbLayout &layout) {
    const GatherIndex &gather = kGather[int(source)];
    return {Load(gather.lumaV),
            Load(gather.lumaU),
            Load(ScatterFor(layout)),
            _mm512_set1_epi32(WordWeights(kLuma, kRedV)),
            _mm512_set1_epi32(WordWeights(kLuma, kGreenV)),
            _mm512_set1_epi32(WordWeights(0, kGreenU)),
            _mm512_set1_epi32(WordWeights(kLuma, kBlueU)),
            _mm512_set1_epi32(kRedBias + kFloatBits),
            _mm512_set1_epi32(kGreenBias + kFloatBits),
            _mm512_set1_epi32(kBlueBias + kFloatBits),
            _mm512_set1_epi32(WordWeights(-1000, 0)),
            _mm512_set1_epi32(998 + kFloatBits),
            _mm512_set1_ps(0.001f),
            _mm512_set1_ps(-kFloatOffset),
            StoreMask(layout)};
}

// trunc((N - 1) / 1000) from the float bits of N - 1 (above), and in `remainder` N - 1 less
// 1000 times that, offset as the bits are: 999 where N sits on an integer, at most 998
// anywhere else.
KORVO_AVX512_STEP __m512i Quotient(__m512i floatBits, const Constants &k, __m512i &remainder) {
    const __m512i quotient =
        _mm512_cvttps_epi32(_mm512_fmadd_ps(_mm512_castsi512_ps(floatBits), k.thousandth, k.floatOffset));
    remainder = _mm512_dpwssd_epi32(floatBits, quotient, k.minusThousand);
    return quotient;
}

// The formula itself for the 16 pixels of a block, in doubles, 8 lanes at a time: each product
// and sum rounded as the scalar formula rounds it (explicit round-to-nearest operations, which
// the compiler cannot contract into fused multiply-adds), then truncated; the packs clamp.
struct Channels {
    __m512i red, green, blue;
};

KORVO_AVX512_STEP __m512i Truncated(__m512d low, __m512d high) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(low)), _mm512_cvttpd_epi32(high), 1);
}

constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;

// Lanes 8 * half.. of 16 32-bit integers as doubles.
KORVO_AVX512_STEP __m512d Widened(__m512i lanes, int half) {
    return _mm512_cvtepi32_pd(half ? _mm512_extracti64x4_epi64(lanes, 1) : _mm512_castsi512_si256(lanes));
}

KORVO_AVX512_STEP __m512d Times(__m512d x, double weight) {
    return _mm512_mul_round_pd(x, _mm512_set1_pd(weight), kNearest);
}

// Per pixel lane: the pixel's Y in the low word, its pair's V (`lumaV`) or U (`lumaU`) in the high.
struct Gathered {
    __m512i lumaV, lumaU;
};

KORVO_AVX512_STEP Gathered Gather(__m512i samples, const Constants &k) {
    constexpr __mmask64 kWordLowBytes = 0x5555555555555555;
    return {_mm512_maskz_permutexvar_epi8(kWordLowBytes, k.lumaV, samples),
            _mm512_maskz_permutexvar_epi8(kWordLowBytes, k.lumaU, samples)};
}

KORVO_AVX512_STEP Channels FormulaChannels(const Gathered &gathered) {
    const __m512i a =
        _mm512_sub_epi32(_mm512_and_si512(gathered.lumaV, _mm512_set1_epi32(0xFFFF)), _mm512_set1_epi32(16));
    const __m512i b = _mm512_sub_epi32(_mm512_srli_epi32(gathered.lumaV, 16), _mm512_set1_epi32(128));
    const __m512i c = _mm512_sub_epi32(_mm512_srli_epi32(gathered.lumaU, 16), _mm512_set1_epi32(128));
    __m512d red[2], green[2], blue[2];
    for (int half = 0; half < 2; ++half) {
        const __m512d luma = Times(Widened(a, half), 1.164), bd = Widened(b, half), cd = Widened(c, half);
        red[half] = _mm512_add_round_pd(luma, Times(bd, 1.596), kNearest);
        green[half] =
            _mm512_sub_round_pd(_mm512_sub_round_pd(luma, Times(bd, 0.813), kNearest), Times(cd, 0.391), kNearest);
        blue[half] = _mm512_add_round_pd(luma, Times(cd, 2.018), kNearest);
    }
    return {Truncated(red[0], red[1]), Truncated(green[0], green[1]), Truncated(blue[0], blue[1])};
}

// Saturating packs clamp each channel to 0..255.
KORVO_AVX512_STEP void Store(const Channels &channels, const Constants &k, uint8_t *out) {
    const __m512i bytes = _mm512_packus_epi16(_mm512_packs_epi32(channels.blue, channels.green),
                                              _mm512_packs_epi32(channels.red, channels.red));
    _mm512_mask_storeu_epi8(out, k.store, _mm512_permutexvar_epi8(k.scatter, bytes));
}

// 16 pixels from their samples to `out`; answers whether one of them sits on an integer, where
// only the formula decides.
KORVO_AVX512_STEP bool ConvertBlock(__m512i samples, const Constants &k, uint8_t *out) {
    const Gathered gathered = Gather(samples, k);
    const __m512i redN = _mm512_dpwssd_epi32(k.redBias, gathered.lumaV, k.red);
    const __m512i greenN =
        _mm512_dpwssd_epi32(_mm512_dpwssd_epi32(k.greenBias, gathered.lumaV, k.greenV), gathered.lumaU, k.greenU);
    const __m512i blueN = _mm512_dpwssd_epi32(k.blueBias, gathered.lumaU, k.blue);
    __m512i redRemainder, greenRemainder, blueRemainder;
    const Channels channels{Quotient(redN, k, redRemainder), Quotient(greenN, k, greenRemainder),
                            Quotient(blueN, k, blueRemainder)};
    const __m512i largest = _mm512_max_epi32(_mm512_max_epi32(redRemainder, greenRemainder), blueRemainder);
    Store(channels, k, out);
    return _mm512_cmpgt_epi32_mask(largest, k.lastRemainder) != 0;
}

KORVO_AVX512_STEP __m512i PackedSamples(const YuvRow &row, size_t pair) {
    return _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(row.luma + 4 * pair)));
}

KORVO_AVX512_STEP __m512i PlanarSamples(const YuvRow &row, size_t pair) {
    const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row.luma + 2 * pair));
    const __m128i chroma = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(row.u + pair)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row.v + pair)));
    return _mm512_castsi256_si512(_mm256_set_m128i(chroma, luma));
}

// The blocks go a chunk at a time: the first pass converts them all and notes those with a
// pixel on an integer (about one in ten of a natural picture: well over one in a hundred of its
// pixels), without a branch on them; the second writes the noted blocks again by the formula.
constexpr size_t kChunkBlocks = 64;

template <__m512i (*Samples)(const YuvRow &, size_t)>
KORVO_AVX512 void ConvertBlocks(const YuvRow &row, const RgbLayout &layout, uint8_t *out, size_t blocks) {
    const Constants k = MakeConstants(row.layout, layout);
    const size_t blockBytes = 2 * kBlockPairs * size_t(layout.bytesPerPixel);
    for (size_t first = 0; first < blocks; first += kChunkBlocks) {
        const size_t count = std::min(kChunkBlocks, blocks - first);
        size_t noted[kChunkBlocks], marked = 0;
        for (size_t block = first; block < first + count; ++block) {
            noted[marked] = block;
            marked += ConvertBlock(Samples(row, block * kBlockPairs), k, out + block * blockBytes);
        }
        for (size_t i = 0; i < marked; ++i)
            Store(FormulaChannels(Gather(Samples(row, noted[i] * kBlockPairs), k)), k, out + noted[i] * blockBytes);
    }
}

KORVO_AVX512 void YuvToRgb(const YuvRow &row, const RgbLayout &layout, uint8_t *out, size_t pairs) {
    const size_t blocks = pairs / kBlockPairs;
    if (row.layout == YuvLayout::Planar)
        ConvertBlocks<PlanarSamples>(row, layout, out, blocks);
    else
        ConvertBlocks<PackedSamples>(row, layout, out, blocks);
    const size_t done = blocks * kBlockPairs;
    kPlainKernels.yuvToRgb(row.From(done), layout, out + 2 * done * size_t(layout.bytesPerPixel), pairs - done);
}

// RGB to 4:2:2, 64 pixels (32 pairs) a step: each 32-bit pixel lane gets its three weighted
// sums from 8-bit dot products (the weights are signed bytes, the samples unsigned), words of
// them shifted and saturated to bytes, and byte pairs summed for the chroma averages.
constexpr size_t kRgbBlockPairs = 32;

// 24-bit pixels widened to (R, G, B, -) lanes: the 192 bytes of 64 pixels lie in three vectors;
// vector k of the result takes bytes 48k.. from vectors k - (k > 0) and the one after it.
constexpr Bytes64 WidenIndex(int part) {
    Bytes64 index{};
    const int base = 48 * part - 64 * (part > 0 ? part - 1 : 0);
    for (int pixel = 0; pixel < 16; ++pixel)
        for (int byte = 0; byte < 3; ++byte) index[4 * pixel + byte] = uint8_t(base + 3 * pixel + byte);
    return index;
}
constexpr Bytes64 kWiden[] = {WidenIndex(0), WidenIndex(1), WidenIndex(2), WidenIndex(3)};

// The luma bytes come out of the packs with lane L holding pixels 16k + 4L.. for k = 0..3:
// back into order, dword by dword.
constexpr std::array<int32_t, 16> kLumaOrder = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};

// The chroma pair sums: lane L, word 2k + j holds pair 8k + 2L + j, U in bytes 0-7 of each lane
// and V in bytes 8-15. U pairs 0..31 then V pairs 0..31.
constexpr Bytes64 ChromaOrder() {
    Bytes64 index{};
    for (int pair = 0; pair < 32; ++pair) {
        const int k = pair / 8, lane = (pair % 8) / 2, j = pair % 2;
        index[size_t(pair)] = uint8_t(16 * lane + 2 * k + j);
        index[size_t(32 + pair)] = uint8_t(16 * lane + 8 + 2 * k + j);
    }
    return index;
}
constexpr Bytes64 kChromaOrder = ChromaOrder();

// Cb and Cr share their bias, and so its register.
static_assert(kBlueDifferenceWeights.bias == kRedDifferenceWeights.bias);

struct RgbConstants {
    __m512i lumaWeights, blueWeights, redWeights, lumaBias, chromaBias;
    __m512i lumaOrder, chromaOrder, ones;
    __m512i widen[4];
};

KORVO_AVX512 RgbConstants MakeRgbConstants(RgbSource source) {
    return {_mm512_set1_epi32(ByteWeights(source, kLumaWeights)),
            _mm512_set1_epi32(ByteWeights(source, kBlueDifferenceWeights)),
            _mm512_set1_epi32(ByteWeights(source, kRedDifferenceWeights)),
            _mm512_set1_epi32(kLumaWeights.bias),
            _mm512_set1_epi32(kBlueDifferenceWeights.bias),
            _mm512_loadu_si512(kLumaOrder.data()),
            Load(kChromaOrder),
            _mm512_set1_epi8(1),
            {Load(kWiden[0]), Load(kWiden[1]), Load(kWiden[2]), Load(kWiden[3])}};
}

// 64 pixels as four vectors of 32-bit lanes.
struct PixelLanes {
    __m512i a, b, c, d;
};

KORVO_AVX512_STEP PixelLanes Bgrx32Lanes(const uint8_t *in, const RgbConstants &) {
    return {_mm512_loadu_si512(in), _mm512_loadu_si512(in + 64), _mm512_loadu_si512(in + 128),
            _mm512_loadu_si512(in + 192)};
}

KORVO_AVX512_STEP PixelLanes Rgb24Lanes(const uint8_t *in, const RgbConstants &k) {
    const __m512i a = _mm512_loadu_si512(in), b = _mm512_loadu_si512(in + 64), c = _mm512_loadu_si512(in + 128);
    return {_mm512_permutexvar_epi8(k.widen[0], a), _mm512_permutex2var_epi8(a, k.widen[1], b),
            _mm512_permutex2var_epi8(b, k.widen[2], c), _mm512_permutexvar_epi8(k.widen[3], c)};
}

// One weighted sum per pixel lane of the four vectors, shifted right by 7 and saturated to
// bytes (out of order, as kLumaOrder describes).
KORVO_AVX512_STEP __m512i WeightedBytes(const PixelLanes &lanes, __m512i weights, __m512i bias) {
    const __m512i low =
        _mm512_packs_epi32(_mm512_dpbusd_epi32(bias, lanes.a, weights), _mm512_dpbusd_epi32(bias, lanes.b, weights));
    const __m512i high =
        _mm512_packs_epi32(_mm512_dpbusd_epi32(bias, lanes.c, weights), _mm512_dpbusd_epi32(bias, lanes.d, weights));
    return _mm512_packus_epi16(_mm512_srai_epi16(low, 7), _mm512_srai_epi16(high, 7));
}

template <PixelLanes (*Lanes)(const uint8_t *, const RgbConstants &), size_t kPixelBytes>
KORVO_AVX512 void RgbBlocks(const uint8_t *pixels, RgbSource source, const Yuv422Planes &planes, size_t blocks) {
    const RgbConstants k = MakeRgbConstants(source);
    for (size_t block = 0; block < blocks; ++block) {
        const PixelLanes lanes = Lanes(pixels + block * 2 * kRgbBlockPairs * kPixelBytes, k);
        const size_t pair = block * kRgbBlockPairs;
        const __m512i luma = WeightedBytes(lanes, k.lumaWeights, k.lumaBias);
        _mm512_storeu_si512(planes.y + 2 * pair, _mm512_permutexvar_epi32(k.lumaOrder, luma));
        // Each pair's two bytes summed in a word, halved; U words then V words packed to bytes.
        const __m512i blue = _mm512_maddubs_epi16(WeightedBytes(lanes, k.blueWeights, k.chromaBias), k.ones);
        const __m512i red = _mm512_maddubs_epi16(WeightedBytes(lanes, k.redWeights, k.chromaBias), k.ones);
        const __m512i chroma = _mm512_permutexvar_epi8(
            k.chromaOrder, _mm512_packus_epi16(_mm512_srli_epi16(blue, 1), _mm512_srli_epi16(red, 1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(planes.u + pair), _mm512_castsi512_si256(chroma));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(planes.v + pair), _mm512_extracti64x4_epi64(chroma, 1));
    }
}

KORVO_AVX512 void RgbToYuv422(const uint8_t *pixels, RgbSource source, const Yuv422Planes &planes, size_t pairs) {
    const size_t blocks = pairs / kRgbBlockPairs;
    if (source == RgbSource::Bgrx32)
        RgbBlocks<Bgrx32Lanes, 4>(pixels, source, planes, blocks);
    else
        RgbBlocks<Rgb24Lanes, 3>(pixels, source, planes, blocks);
    const size_t done = blocks * kRgbBlockPairs, pixelBytes = source == RgbSource::Bgrx32 ? 4 : 3;
    kPlainKernels.rgbToYuv422(pixels + 2 * done * pixelBytes, source,
                              {planes.y + 2 * done, planes.u + done, planes.v + done}, pairs - done);
}

}  // namespace

const Kernels kAvx512Kernels = {YuvToRgb, RgbToYuv422};

}  // namespace korvo::colour
