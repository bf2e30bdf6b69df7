// The colour conversion gives the defining formula's bytes for every input, on every
// instruction-set path this processor runs: every (Y, U, V) through each YUV layout, and every
// (R, G, B) through each RGB source. Images are built so that each input occurs in them.
#include "capture/colour_convert.h"

#include <korvo/korvo.h>

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::colour::ConvertOn;
using korvo::colour::Path;
using korvo::colour::PathName;
using korvo::colour::PathsThisProcessorRuns;

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &) const = default;
};

// The formula as defined, in double precision (this file is compiled without fused
// multiply-adds).
uint8_t Clamped(double value) { return value <= 0 ? 0 : value >= 255 ? 255 : uint8_t(value); }
Rgb Formula(int y, int u, int v) {
    const double luma = (y - 16) * 1.164;
    return {Clamped(luma + (v - 128) * 1.596), Clamped(luma - (v - 128) * 0.813 - (u - 128) * 0.391),
            Clamped(luma + (u - 128) * 2.018)};
}

// Where a (Y, U, V) is kept: by chroma first, as the images below hold them, so that a pass over
// an image walks the table in order.
uint32_t Key(uint32_t y, uint32_t u, uint32_t v) { return u << 16 | v << 8 | y; }

// The formula's answer for every (Y, U, V), at its key.
const std::vector<Rgb> &FormulaTable() {
    static const std::vector<Rgb> table = [] {
        std::vector<Rgb> all(1 << 24);
        for (int y = 0; y < 256; ++y)
            for (int u = 0; u < 256; ++u)
                for (int v = 0; v < 256; ++v) all[Key(y, u, v)] = Formula(y, u, v);
        return all;
    }();
    return table;
}

// A 4096 x 4096 image holds every (Y, U, V) once: each of the 65536 (U, V) is shared by 256
// pixels that take Y = 0..255 (128 packed pairs, or 64 blocks of 2 x 2 in 4:2:0).
constexpr int kSide = 4096;

struct Image {
    int format;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> samples;  // the key of each pixel's samples, row by row
};

Image PackedImage(int format) {
    const bool uyvy = format == KV_FORMAT_UYVY;
    Image image{format, std::vector<uint8_t>(size_t(kSide) * kSide * 2), std::vector<uint32_t>(size_t(kSide) * kSide)};
    for (size_t pair = 0; pair < size_t(kSide) * kSide / 2; ++pair) {
        const uint32_t chroma = uint32_t(pair >> 7), y0 = uint32_t(2 * (pair & 127));
        const uint8_t u = uint8_t(chroma >> 8), v = uint8_t(chroma);
        uint8_t *group = &image.bytes[4 * pair];
        if (uyvy) {
            group[0] = u, group[1] = uint8_t(y0), group[2] = v, group[3] = uint8_t(y0 + 1);
        } else {
            group[0] = uint8_t(y0), group[1] = u, group[2] = uint8_t(y0 + 1), group[3] = v;
        }
        image.samples[2 * pair] = Key(y0, u, v);
        image.samples[2 * pair + 1] = Key(y0 + 1, u, v);
    }
    return image;
}

Image PlanarImage() {
    const size_t lumaBytes = size_t(kSide) * kSide, chromaSide = kSide / 2;
    Image image{KV_FORMAT_YUV420_PLANAR, std::vector<uint8_t>(lumaBytes * 3 / 2), std::vector<uint32_t>(lumaBytes)};
    uint8_t *uPlane = &image.bytes[lumaBytes], *vPlane = uPlane + chromaSide * chromaSide;
    for (size_t cy = 0; cy < chromaSide; ++cy) {
        for (size_t cx = 0; cx < chromaSide; ++cx) {
            const size_t sample = cy * chromaSide + cx;
            const uint32_t chroma = uint32_t(sample >> 6), block = uint32_t(sample & 63);
            uPlane[sample] = uint8_t(chroma >> 8);
            vPlane[sample] = uint8_t(chroma);
            for (size_t dy = 0; dy < 2; ++dy) {
                for (size_t dx = 0; dx < 2; ++dx) {
                    const size_t pixel = (2 * cy + dy) * kSide + 2 * cx + dx;
                    const uint32_t y = 4 * block + uint32_t(2 * dy + dx);
                    image.bytes[pixel] = uint8_t(y);
                    image.samples[pixel] = Key(y, chroma >> 8, chroma & 255);
                }
            }
        }
    }
    return image;
}

Image EveryTripleImage(int format) { return format == KV_FORMAT_YUV420_PLANAR ? PlanarImage() : PackedImage(format); }

struct Destination {
    int format;
    int bytesPerPixel;
    int red, green, blue;
};
constexpr Destination kBgr24{KV_FORMAT_RGB24, 3, 2, 1, 0};
constexpr Destination kBgrx32{KV_FORMAT_RGB32, 4, 2, 1, 0};
constexpr Destination kRgb24{KV_FORMAT_RGB24_ALT, 3, 0, 1, 2};

// Converts on `path` and counts the pixels that differ from the formula (reporting the first).
// A 4-byte pixel's fourth byte must keep the destination's 0x5A.
size_t Mismatches(Path path, const Image &image, const Destination &to, int width, int height) {
    std::vector<uint8_t> out(size_t(width) * height * to.bytesPerPixel, 0x5A);
    EXPECT_EQ(ConvertOn(path, image.format, image.bytes.data(), width, height, to.format, out.data()), 0);
    const std::vector<Rgb> &formula = FormulaTable();
    size_t mismatches = 0;
    for (size_t pixel = 0; pixel < image.samples.size(); ++pixel) {
        const uint8_t *at = &out[pixel * to.bytesPerPixel];
        const Rgb got{at[to.red], at[to.green], at[to.blue]}, want = formula[image.samples[pixel]];
        if (got == want && (to.bytesPerPixel == 3 || at[3] == 0x5A)) continue;
        if (mismatches++ == 0)
            ADD_FAILURE() << "pixel " << pixel << " Y,U,V=" << (image.samples[pixel] & 255) << ","
                          << (image.samples[pixel] >> 16) << "," << (image.samples[pixel] >> 8 & 255) << " gave "
                          << int(got.r) << "," << int(got.g) << "," << int(got.b) << " (fourth "
                          << int(to.bytesPerPixel == 4 ? at[3] : 0x5A) << "), the formula " << int(want.r) << ","
                          << int(want.g) << "," << int(want.b);
    }
    return mismatches;
}

TEST(ColourExactness, EveryYuvTripleOnEveryPathMatchesTheFormula) {
    // One image at a time: each is 100 MB with its keys.
    struct Case {
        int format;
        Destination to;
    };
    const Case cases[] = {{KV_FORMAT_UYVY, kBgrx32}, {KV_FORMAT_YUY2, kBgr24}, {KV_FORMAT_YUV420_PLANAR, kRgb24}};
    for (const Case &c : cases) {
        const Image image = EveryTripleImage(c.format);
        for (Path path : PathsThisProcessorRuns()) {
            SCOPED_TRACE(testing::Message()
                         << PathName(path) << " from 0x" << std::hex << c.format << " to 0x" << c.to.format);
            EXPECT_EQ(Mismatches(path, image, c.to, kSide, kSide), 0u);
        }
    }
}

// Every layout pair on a random image whose width leaves a tail after the vector steps.
TEST(ColourExactness, EveryLayoutPairOnEveryPathMatchesTheFormula) {
    constexpr int kWidth = 2 * 53, kHeight = 6;
    std::mt19937 random(13);
    std::vector<uint8_t> noise(size_t(kWidth) * kHeight * 2);
    for (uint8_t &byte : noise) byte = uint8_t(random());
    std::vector<Image> images;
    for (int format : {KV_FORMAT_UYVY, KV_FORMAT_YUY2, KV_FORMAT_YUV420_PLANAR}) {
        Image image{format, noise, std::vector<uint32_t>(size_t(kWidth) * kHeight)};
        for (size_t row = 0; row < kHeight; ++row) {
            for (size_t x = 0; x < kWidth; ++x) {
                uint32_t y, u, v;
                if (format == KV_FORMAT_YUV420_PLANAR) {
                    const size_t chroma = (row / 2) * (kWidth / 2) + x / 2, lumaBytes = size_t(kWidth) * kHeight;
                    y = noise[row * kWidth + x], u = noise[lumaBytes + chroma];
                    v = noise[lumaBytes + lumaBytes / 4 + chroma];
                } else {
                    const uint8_t *group = &noise[row * 2 * kWidth + 4 * (x / 2)];
                    const bool uyvy = format == KV_FORMAT_UYVY;
                    y = group[uyvy ? 1 + 2 * (x % 2) : 2 * (x % 2)], u = group[uyvy ? 0 : 1], v = group[uyvy ? 2 : 3];
                }
                image.samples[row * kWidth + x] = Key(y, u, v);
            }
        }
        images.push_back(std::move(image));
    }
    for (Path path : PathsThisProcessorRuns()) {
        for (const Image &image : images) {
            for (const Destination &to : {kBgr24, kBgrx32, kRgb24}) {
                SCOPED_TRACE(testing::Message()
                             << PathName(path) << " from 0x" << std::hex << image.format << " to 0x" << to.format);
                EXPECT_EQ(Mismatches(path, image, to, kWidth, kHeight), 0u);
            }
        }
    }
}

// RGB to 4:2:2 as defined, for one pixel.
struct Yuv {
    int y, cb, cr;
};
int Saturated(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }
Yuv Fixed(int r, int g, int b) {
    return {Saturated((23 * r + 79 * g + 8 * b + 2048) >> 7), Saturated((-13 * r - 43 * g + 56 * b + 16384) >> 7),
            Saturated((56 * r - 51 * g - 5 * b + 16384) >> 7)};
}

// Converts `pixels` (R, G, B each) from `format` on `path` and compares every plane byte with
// the definition; the byte after each plane's end must stay as it was.
void ExpectRgbToYuv422(Path path, int format, const std::vector<Rgb> &pixels) {
    const size_t count = pixels.size(), pixelBytes = format == KV_FORMAT_RGB32 ? 4 : 3;
    std::vector<uint8_t> in(count * pixelBytes);
    for (size_t i = 0; i < count; ++i) {
        uint8_t *at = &in[i * pixelBytes];
        if (format == KV_FORMAT_RGB32)
            at[0] = pixels[i].b, at[1] = pixels[i].g, at[2] = pixels[i].r, at[3] = uint8_t(i * 7);
        else
            at[0] = pixels[i].r, at[1] = pixels[i].g, at[2] = pixels[i].b;
    }
    // One row of `count` pixels; the planes then lie at 0, count and count + count / 2.
    std::vector<uint8_t> out(count + 2 * (count / 2) + 1, 0x5A);
    EXPECT_GE(ConvertOn(path, format, in.data(), int(count), 1, KV_FORMAT_YUV422_PLANAR, out.data()), 0);
    const size_t pairs = count / 2;
    const uint8_t *y = out.data(), *u = y + count, *v = u + pairs;
    size_t mismatches = 0;
    for (size_t pair = 0; pair < pairs; ++pair) {
        const Rgb &p0 = pixels[2 * pair], &p1 = pixels[2 * pair + 1];
        const Yuv first = Fixed(p0.r, p0.g, p0.b), second = Fixed(p1.r, p1.g, p1.b);
        const int wantU = (first.cb + second.cb) >> 1, wantV = (first.cr + second.cr) >> 1;
        if (y[2 * pair] == first.y && y[2 * pair + 1] == second.y && u[pair] == wantU && v[pair] == wantV) continue;
        if (mismatches++ == 0)
            ADD_FAILURE() << "pair " << pair << " R,G,B=" << int(p0.r) << "," << int(p0.g) << "," << int(p0.b)
                          << " and " << int(p1.r) << "," << int(p1.g) << "," << int(p1.b) << " gave Y "
                          << int(y[2 * pair]) << "," << int(y[2 * pair + 1]) << " U " << int(u[pair]) << " V "
                          << int(v[pair]) << ", defined Y " << first.y << "," << second.y << " U " << wantU << " V "
                          << wantV;
    }
    EXPECT_EQ(mismatches, 0u);
    // An odd count's last pixel writes nothing, not even its Y.
    if (count % 2) {
        EXPECT_EQ(y[count - 1], 0x5A);
    }
    EXPECT_EQ(out.back(), 0x5A);
}

TEST(ColourExactness, EveryRgbTripleToPlanar422OnEveryPathMatchesTheDefinition) {
    // Every (R, G, B) in order (so every pixel's Y, and pairs of neighbours for U and V), then
    // random pairs and an odd count.
    std::vector<Rgb> every(1 << 24);
    for (uint32_t i = 0; i < every.size(); ++i) every[i] = {uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i)};
    std::mt19937 random(7);
    std::vector<Rgb> scattered(100001);
    for (Rgb &pixel : scattered) pixel = {uint8_t(random()), uint8_t(random()), uint8_t(random())};
    for (Path path : PathsThisProcessorRuns()) {
        for (int format : {KV_FORMAT_RGB32, KV_FORMAT_RGB24}) {
            SCOPED_TRACE(testing::Message() << PathName(path) << " from 0x" << std::hex << format);
            ExpectRgbToYuv422(path, format, every);
            ExpectRgbToYuv422(path, format, scattered);
        }
    }
}

}  // namespace
