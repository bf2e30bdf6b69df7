// The colour conversion with AVX2, 8 pixels a step for YUV to RGB and 32 for RGB to 4:2:2, by
// the same arithmetic as the AVX-512 path (colour_convert_avx512.cpp says why it is exact) with
// byte shuffles within 128-bit lanes and 16-bit multiply-adds. The functions carry the
// instruction set themselves, as there.
#include "capture/colour_kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>

#define KORVO_AVX2 __attribute__((target("avx2")))
// The steps of the inner loops, which must not cost a call each.
#define KORVO_AVX2_STEP KORVO_AVX2 inline __attribute__((always_inline))

namespace korvo::colour {
namespace {

using Bytes32 = std::array<uint8_t, 32>;
constexpr uint8_t kZero = 0x80;  // a shuffle index that yields 0

constexpr size_t kBlockPairs = 4;  // 8 pixels

// The block's 16 sample bytes sit in both 128-bit lanes; lane L converts pixels 4L..4L+3. Packed
// rows: the 4 pairs as they lie. Planar rows: 8 Y, then 4 U, then 4 V.
// Per pixel lane: word 0 the pixel's Y, word 1 its pair's V (`chromaIsV`) or U.
constexpr Bytes32 LumaChromaIndex(YuvLayout layout, bool chromaIsV) {
    Bytes32 index{};
    for (int pixel = 0; pixel < 8; ++pixel) {
        const int pair = pixel / 2;
        uint8_t *lane = &index[size_t(4 * pixel)];
        if (layout == YuvLayout::Planar) {
            lane[0] = uint8_t(pixel);
            lane[2] = uint8_t((chromaIsV ? 12 : 8) + pair);
        } else {
            const PackedOffsets at = PackedOffsetsOf(layout);
            lane[0] = uint8_t(4 * pair + (pixel % 2 ? at.y1 : at.y0));
            lane[2] = uint8_t(4 * pair + (chromaIsV ? at.v : at.u));
        }
        lane[1] = lane[3] = kZero;
    }
    return index;
}

struct GatherIndex {
    Bytes32 lumaV, lumaU;
};
constexpr GatherIndex kGather[] = {
    {LumaChromaIndex(YuvLayout::Uyvy, true), LumaChromaIndex(YuvLayout::Uyvy, false)},
    {LumaChromaIndex(YuvLayout::Yuy2, true), LumaChromaIndex(YuvLayout::Yuy2, false)},
    {LumaChromaIndex(YuvLayout::Planar, true), LumaChromaIndex(YuvLayout::Planar, false)},
};

// After packing, each lane holds its 4 pixels as B0-3, G0-3, R0-3, R0-3; this index lays them
// out as `layout` from the lane's first byte (a fourth byte is zero, and not stored).
constexpr Bytes32 ScatterIndex(const RgbLayout &layout) {
    Bytes32 index{};
    index.fill(kZero);
    for (int lane = 0; lane < 2; ++lane) {
        for (int pixel = 0; pixel < 4; ++pixel) {
            uint8_t *at = &index[size_t(16 * lane + layout.bytesPerPixel * pixel)];
            at[layout.blue] = uint8_t(pixel);
            at[layout.green] = uint8_t(4 + pixel);
            at[layout.red] = uint8_t(8 + pixel);
        }
    }
    return index;
}
constexpr Bytes32 kBgr24Scatter = ScatterIndex(kBgr24);
constexpr Bytes32 kBgrx32Scatter = ScatterIndex(kBgrx32);
constexpr Bytes32 kRgb24Scatter = ScatterIndex(kRgb24);

const Bytes32 &ScatterFor(const RgbLayout &layout) {
    if (layout.bytesPerPixel == 4) return kBgrx32Scatter;
    return layout.red == kRgb24.red ? kRgb24Scatter : kBgr24Scatter;
}

KORVO_AVX2 __m256i Load(const Bytes32 &bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes.data()));
}

struct Constants {
    __m256i lumaV, lumaU, scatter;
    __m256i red, greenV, greenU, blue;
    __m256i redBias, greenBias, blueBias;
    __m256i thousand, lastRemainder;
    __m256 thousandth;
};

KORVO_AVX2 Constants MakeConstants(YuvLayout source, const RgbLayout &layout) {
    const GatherIndex &gather = kGather[int(source)];
    return {Load(gather.lumaV),
            Load(gather.lumaU),
            Load(ScatterFor(layout)),
            _mm256_set1_epi32(WordWeights(kLuma, kRedV)),
            _mm256_set1_epi32(WordWeights(kLuma, kGreenV)),
            _mm256_set1_epi32(WordWeights(0, kGreenU)),
            _mm256_set1_epi32(WordWeights(kLuma, kBlueU)),
            _mm256_set1_epi32(kRedBias),
            _mm256_set1_epi32(kGreenBias),
            _mm256_set1_epi32(kBlueBias),
            _mm256_set1_epi32(WordWeights(1000, 0)),
            _mm256_set1_epi32(998),
            _mm256_set1_ps(0.001f)};
}

// trunc(numerator / 1000), and in `remainder` the numerator less 1000 times that: 999 where
// N sits on an integer, at most 998 anywhere else.
KORVO_AVX2_STEP __m256i Quotient(__m256i numerator, const Constants &k, __m256i &remainder) {
    const __m256i quotient = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(numerator), k.thousandth));
    remainder = _mm256_sub_epi32(numerator, _mm256_madd_epi16(quotient, k.thousand));
    return quotient;
}

// Per pixel lane: the pixel's Y in the low word, its pair's V (`lumaV`) or U (`lumaU`) in the high.
struct Gathered {
    __m256i lumaV, lumaU;
};

KORVO_AVX2_STEP Gathered Gather(__m128i samples, const Constants &k) {
    const __m256i both = _mm256_broadcastsi128_si256(samples);
    return {_mm256_shuffle_epi8(both, k.lumaV), _mm256_shuffle_epi8(both, k.lumaU)};
}

struct Channels {
    __m256i red, green, blue;
};

// Lanes 4 * half.. of 8 32-bit integers as doubles.
KORVO_AVX2_STEP __m256d Widened(__m256i lanes, int half) {
    return _mm256_cvtepi32_pd(half ? _mm256_extracti128_si256(lanes, 1) : _mm256_castsi256_si128(lanes));
}

KORVO_AVX2_STEP __m256i Truncated(__m256d low, __m256d high) {
    return _mm256_set_m128i(_mm256_cvttpd_epi32(high), _mm256_cvttpd_epi32(low));
}

// The formula itself for the 8 pixels of a block, in doubles, 4 lanes at a time: each product
// and sum rounded as the scalar formula rounds it (the file is compiled without contraction into
// fused multiply-adds), then truncated; the packs clamp.
KORVO_AVX2_STEP Channels FormulaChannels(const Gathered &gathered) {
    const __m256i a =
        _mm256_sub_epi32(_mm256_and_si256(gathered.lumaV, _mm256_set1_epi32(0xFFFF)), _mm256_set1_epi32(16));
    const __m256i b = _mm256_sub_epi32(_mm256_srli_epi32(gathered.lumaV, 16), _mm256_set1_epi32(128));
    const __m256i c = _mm256_sub_epi32(_mm256_srli_epi32(gathered.lumaU, 16), _mm256_set1_epi32(128));
    __m256d red[2], green[2], blue[2];
    for (int half = 0; half < 2; ++half) {
        const __m256d luma = _mm256_mul_pd(Widened(a, half), _mm256_set1_pd(1.164));
        const __m256d bd = Widened(b, half), cd = Widened(c, half);
        red[half] = _mm256_add_pd(luma, _mm256_mul_pd(bd, _mm256_set1_pd(1.596)));
        green[half] = _mm256_sub_pd(_mm256_sub_pd(luma, _mm256_mul_pd(bd, _mm256_set1_pd(0.813))),
                                    _mm256_mul_pd(cd, _mm256_set1_pd(0.391)));
        blue[half] = _mm256_add_pd(luma, _mm256_mul_pd(cd, _mm256_set1_pd(2.018)));
    }
    return {Truncated(red[0], red[1]), Truncated(green[0], green[1]), Truncated(blue[0], blue[1])};
}

// Per-lane pixel bytes, as the scatter index lays them out; saturating packs clamp each channel
// to 0..255.
KORVO_AVX2_STEP __m256i PixelBytes(const Channels &channels, const Constants &k) {
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(channels.blue, channels.green),
                                              _mm256_packs_epi32(channels.red, channels.red));
    return _mm256_shuffle_epi8(bytes, k.scatter);
}

// 8 pixels from their samples to per-lane pixel bytes; `onInteger` tells whether one of them
// sits on an integer, where only the formula decides.
KORVO_AVX2_STEP __m256i ConvertBlock(const Gathered &gathered, const Constants &k, bool &onInteger) {
    const __m256i redN = _mm256_add_epi32(_mm256_madd_epi16(gathered.lumaV, k.red), k.redBias);
    const __m256i greenN = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(gathered.lumaV, k.greenV), _mm256_madd_epi16(gathered.lumaU, k.greenU)),
        k.greenBias);
    const __m256i blueN = _mm256_add_epi32(_mm256_madd_epi16(gathered.lumaU, k.blue), k.blueBias);
    __m256i redRemainder, greenRemainder, blueRemainder;
    const Channels channels{Quotient(redN, k, redRemainder), Quotient(greenN, k, greenRemainder),
                            Quotient(blueN, k, blueRemainder)};
    const __m256i largest = _mm256_max_epi32(_mm256_max_epi32(redRemainder, greenRemainder), blueRemainder);
    onInteger = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(largest, k.lastRemainder))) != 0;
    return PixelBytes(channels, k);
}

KORVO_AVX2_STEP __m128i PackedSamples(const YuvRow &row, size_t pair) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(row.luma + 4 * pair));
}

KORVO_AVX2_STEP __m128i PlanarSamples(const YuvRow &row, size_t pair) {
    int32_t u, v;
    std::memcpy(&u, row.u + pair, 4);
    std::memcpy(&v, row.v + pair, 4);
    const __m128i chroma = _mm_unpacklo_epi32(_mm_cvtsi32_si128(u), _mm_cvtsi32_si128(v));
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(row.luma + 2 * pair)), chroma);
}

// 8 pixels of 4 bytes: the fourth byte of each is the destination's own.
KORVO_AVX2_STEP void StoreWide(uint8_t *out, __m256i pixels) {
    auto *at = reinterpret_cast<__m256i *>(out);
    const __m256i fourth = _mm256_set1_epi32(int32_t(0xFF000000));
    _mm256_storeu_si256(at, _mm256_blendv_epi8(pixels, _mm256_loadu_si256(at), fourth));
}

// 8 pixels of 3 bytes: each lane's 12 bytes, side by side.
KORVO_AVX2_STEP void StoreNarrow(uint8_t *out, __m256i pixels) {
    const __m256i together = _mm256_permutevar8x32_epi32(pixels, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(together));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 16), _mm256_extracti128_si256(together, 1));
}

// The blocks go a chunk at a time: the first pass converts them all and notes those with a
// pixel on an integer (one in twenty of a natural picture) without a branch on them; the second
// writes the noted blocks again by the formula.
constexpr size_t kChunkBlocks = 128;

template <__m128i (*Samples)(const YuvRow &, size_t), void (*Store)(uint8_t *, __m256i)>
KORVO_AVX2 void ConvertBlocks(const YuvRow &row, const RgbLayout &layout, uint8_t *out, size_t blocks) {
    const Constants k = MakeConstants(row.layout, layout);
    const size_t blockBytes = 2 * kBlockPairs * size_t(layout.bytesPerPixel);
    for (size_t first = 0; first < blocks; first += kChunkBlocks) {
        const size_t count = std::min(kChunkBlocks, blocks - first);
        size_t noted[kChunkBlocks], marked = 0;
        for (size_t block = first; block < first + count; ++block) {
            bool onInteger;
            Store(out + block * blockBytes, ConvertBlock(Gather(Samples(row, block * kBlockPairs), k), k, onInteger));
            noted[marked] = block;
            marked += onInteger;
        }
        for (size_t i = 0; i < marked; ++i) {
            const Gathered gathered = Gather(Samples(row, noted[i] * kBlockPairs), k);
            Store(out + noted[i] * blockBytes, PixelBytes(FormulaChannels(gathered), k));
        }
    }
}

template <__m128i (*Samples)(const YuvRow &, size_t)>
KORVO_AVX2 void ConvertBlocksFrom(const YuvRow &row, const RgbLayout &layout, uint8_t *out, size_t blocks) {
    if (layout.bytesPerPixel == 4)
        ConvertBlocks<Samples, StoreWide>(row, layout, out, blocks);
    else
        ConvertBlocks<Samples, StoreNarrow>(row, layout, out, blocks);
}

KORVO_AVX2 void YuvToRgb(const YuvRow &row, const RgbLayout &layout, uint8_t *out, size_t pairs) {
    const size_t blocks = pairs / kBlockPairs;
    if (row.layout == YuvLayout::Planar)
        ConvertBlocksFrom<PlanarSamples>(row, layout, out, blocks);
    else
        ConvertBlocksFrom<PackedSamples>(row, layout, out, blocks);
    const size_t done = blocks * kBlockPairs;
    kPlainKernels.yuvToRgb(row.From(done), layout, out + 2 * done * size_t(layout.bytesPerPixel), pairs - done);
}

// RGB to 4:2:2, 32 pixels (16 pairs) a step: 8-bit multiply-adds (unsigned samples, signed
// weights) and a 16-bit one give each pixel's weighted sum in its 32-bit lane; words of them
// are biased, shifted and saturated to bytes, and byte pairs summed for the chroma averages.
constexpr size_t kRgbBlockPairs = 16;

// Four 24-bit pixels at the start of each lane widened to (R, G, B, 0) lanes.
constexpr Bytes32 WidenIndex() {
    Bytes32 index{};
    for (int lane = 0; lane < 2; ++lane)
        for (int pixel = 0; pixel < 4; ++pixel) {
            for (int byte = 0; byte < 3; ++byte)
                index[size_t(16 * lane + 4 * pixel + byte)] = uint8_t(3 * pixel + byte);
            index[size_t(16 * lane + 4 * pixel + 3)] = kZero;
        }
    return index;
}
constexpr Bytes32 kWiden = WidenIndex();

// Cb and Cr share their bias, and so its register.
static_assert(kBlueDifferenceWeights.bias == kRedDifferenceWeights.bias);

struct RgbConstants {
    __m256i lumaWeights, blueWeights, redWeights, lumaBias, chromaBias;
    __m256i byteOnes, wordOnes, widen, dwordOrder, chromaOrder;
};

KORVO_AVX2 RgbConstants MakeRgbConstants(RgbSource source) {
    // The packs leave lane L with dwords (four pixels, or four pairs' bytes) L, 4 + L.. of the
    // four vectors: these put them back in order, and then the U and V pairs within each lane.
    return {_mm256_set1_epi32(ByteWeights(source, kLumaWeights)),
            _mm256_set1_epi32(ByteWeights(source, kBlueDifferenceWeights)),
            _mm256_set1_epi32(ByteWeights(source, kRedDifferenceWeights)),
            _mm256_set1_epi16(int16_t(kLumaWeights.bias)),
            _mm256_set1_epi16(int16_t(kBlueDifferenceWeights.bias)),
            _mm256_set1_epi8(1),
            _mm256_set1_epi16(1),
            Load(kWiden),
            _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7),
            _mm256_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15, 0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13,
                             10, 11, 14, 15)};
}

// 32 pixels as four vectors of 32-bit lanes.
struct PixelLanes {
    __m256i a, b, c, d;
};

KORVO_AVX2_STEP PixelLanes Bgrx32Lanes(const uint8_t *in, const RgbConstants &) {
    const auto *at = reinterpret_cast<const __m256i *>(in);
    return {_mm256_loadu_si256(at), _mm256_loadu_si256(at + 1), _mm256_loadu_si256(at + 2), _mm256_loadu_si256(at + 3)};
}

// Eight 24-bit pixels (24 bytes, read exactly) as (R, G, B, 0) lanes.
KORVO_AVX2_STEP __m256i WidenedPixels(const uint8_t *in, __m256i widen) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
    const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + 16));
    return _mm256_shuffle_epi8(_mm256_set_m128i(_mm_alignr_epi8(last, first, 12), first), widen);
}

KORVO_AVX2_STEP PixelLanes Rgb24Lanes(const uint8_t *in, const RgbConstants &k) {
    return {WidenedPixels(in, k.widen), WidenedPixels(in + 24, k.widen), WidenedPixels(in + 48, k.widen),
            WidenedPixels(in + 72, k.widen)};
}

// Two vectors of weighted sums packed to words.
KORVO_AVX2_STEP __m256i WeightedWords(__m256i first, __m256i second, __m256i weights, const RgbConstants &k) {
    return _mm256_packs_epi32(_mm256_madd_epi16(_mm256_maddubs_epi16(first, weights), k.wordOnes),
                              _mm256_madd_epi16(_mm256_maddubs_epi16(second, weights), k.wordOnes));
}

// One weighted sum per pixel lane of the four vectors, biased, shifted right by 7 and
// saturated to bytes (dword by dword out of order, as dwordOrder describes).
KORVO_AVX2_STEP __m256i WeightedBytes(const PixelLanes &lanes, __m256i weights, __m256i bias, const RgbConstants &k) {
    const __m256i low = _mm256_add_epi16(WeightedWords(lanes.a, lanes.b, weights, k), bias);
    const __m256i high = _mm256_add_epi16(WeightedWords(lanes.c, lanes.d, weights, k), bias);
    return _mm256_packus_epi16(_mm256_srai_epi16(low, 7), _mm256_srai_epi16(high, 7));
}

template <PixelLanes (*Lanes)(const uint8_t *, const RgbConstants &), size_t kPixelBytes>
KORVO_AVX2 void RgbBlocks(const uint8_t *pixels, RgbSource source, const Yuv422Planes &planes, size_t blocks) {
    const RgbConstants k = MakeRgbConstants(source);
    for (size_t block = 0; block < blocks; ++block) {
        const PixelLanes lanes = Lanes(pixels + block * 2 * kRgbBlockPairs * kPixelBytes, k);
        const size_t pair = block * kRgbBlockPairs;
        const __m256i luma = WeightedBytes(lanes, k.lumaWeights, k.lumaBias, k);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(planes.y + 2 * pair),
                            _mm256_permutevar8x32_epi32(luma, k.dwordOrder));
        // Each pair's two bytes summed in a word, halved; U words then V words packed to bytes.
        const __m256i blue = _mm256_maddubs_epi16(WeightedBytes(lanes, k.blueWeights, k.chromaBias, k), k.byteOnes);
        const __m256i red = _mm256_maddubs_epi16(WeightedBytes(lanes, k.redWeights, k.chromaBias, k), k.byteOnes);
        const __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(blue, 1), _mm256_srli_epi16(red, 1));
        const __m256i chroma = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(packed, k.dwordOrder), k.chromaOrder);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(planes.u + pair), _mm256_castsi256_si128(chroma));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(planes.v + pair), _mm256_extracti128_si256(chroma, 1));
    }
}

KORVO_AVX2 void RgbToYuv422(const uint8_t *pixels, RgbSource source, const Yuv422Planes &planes, size_t pairs) {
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

const Kernels kAvx2Kernels = {YuvToRgb, RgbToYuv422};

}  // namespace korvo::colour
