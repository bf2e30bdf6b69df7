// kvColorspaceConvert as an application calls it: the pairs it refuses without writing, the
// formula's landmarks, the byte orders of each layout, and what it leaves alone (an odd width's
// last column, an odd 4:2:0 height's last row, a 32-bit pixel's fourth byte).
#include <korvo/korvo.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint8_t kUntouched = 0x5A;

std::string Hex(int format) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", format);
    return text;
}

TEST(ColourConvert, PairsOutsideTheTableAreRefusedWithoutWriting) {
    const int refused[][2] = {
        {KV_FORMAT_RGB24, KV_FORMAT_RGB32},
        {KV_FORMAT_RGB32, KV_FORMAT_RGB24},
        {KV_FORMAT_RGB24_ALT, KV_FORMAT_YUV422_PLANAR},
        {KV_FORMAT_UYVY, KV_FORMAT_YUV422_PLANAR},
        {KV_FORMAT_YUV422_PLANAR, KV_FORMAT_RGB24},
        {KV_FORMAT_YUV420_PLANAR, KV_FORMAT_UYVY},
        {KV_FORMAT_YUY2, KV_FORMAT_MONO8},
        {KV_FORMAT_MONO8, KV_FORMAT_RGB32},
        {KV_FORMAT_RGB32, KV_FORMAT_YUV420_PLANAR},
        {KV_FORMAT_UYVY, KV_FORMAT_RGB565},
    };
    const std::vector<uint8_t> in(4 * 4 * 4, 0x80);
    for (const auto &pair : refused) {
        SCOPED_TRACE(Hex(pair[0]) + " to " + Hex(pair[1]));
        std::vector<uint8_t> out(4 * 4 * 4, kUntouched);
        EXPECT_EQ(kvColorspaceConvert(pair[0], in.data(), 4, 4, pair[1], out.data()), -1);
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), kUntouched));
    }
}

struct Rgb {
    int r, g, b;
};

// One UYVY pair of two equal pixels through kvColorspaceConvert into 0x2018 (R, G, B).
Rgb ConvertedPixel(int y, int u, int v) {
    const uint8_t in[4] = {uint8_t(u), uint8_t(y), uint8_t(v), uint8_t(y)};
    uint8_t out[6] = {};
    EXPECT_EQ(kvColorspaceConvert(KV_FORMAT_UYVY, in, 2, 1, KV_FORMAT_RGB24_ALT, out), 0);
    EXPECT_EQ(out[0] * 65536 + out[1] * 256 + out[2], out[3] * 65536 + out[4] * 256 + out[5]);
    return {out[0], out[1], out[2]};
}

TEST(ColourConvert, TheFormulasLandmarks) {
    struct Case {
        int y, u, v;
        Rgb want;
    };
    const Case cases[] = {
        {16, 128, 128, {0, 0, 0}},         // black
        {235, 128, 128, {254, 254, 254}},  // 219 x 1.164 = 254.9, truncated
        {255, 128, 255, {255, 174, 255}},  // R (and B) clamped to 255
        {0, 128, 128, {0, 0, 0}},          // below black clamps to 0
        {81, 90, 240, {254, 0, 0}},        // a strong red
        {145, 54, 34, {0, 255, 0}},        // a strong green
        {41, 240, 110, {0, 0, 255}},       // a strong blue
        {126, 128, 128, {128, 128, 128}},  // 110 x 1.164 = 128.04
        // R is exactly 3 (30 x 1.164 - 20 x 1.596), but in doubles 2.999999999999993: 2.
        {46, 128, 108, {2, 51, 34}},
        // B is exactly 233 (6 x 1.164 + 112 x 2.018), in doubles just below: 232.
        {22, 240, 128, {6, 0, 232}},
        // R is exactly 120 (3 x 1.164 + 73 x 1.596), in doubles just above: 120.
        {19, 128, 201, {120, 0, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "Y,U,V=" << c.y << "," << c.u << "," << c.v);
        const Rgb got = ConvertedPixel(c.y, c.u, c.v);
        EXPECT_EQ(got.r, c.want.r);
        EXPECT_EQ(got.g, c.want.g);
        EXPECT_EQ(got.b, c.want.b);
    }
}

// A pair of two reds (U=90, V=240 with Y=81 gives 254, 0, 0, with Y=126 255, 51, 51) and the
// third column of an odd width: in every YUV layout, to every RGB layout.
TEST(ColourConvert, ByteOrdersAndWhatIsLeftAlone) {
    constexpr int kWidth = 3, kHeight = 3;
    // Each pair's Y0 = 81, Y1 = 126 with U = 90, V = 240; the third column's samples are 255.
    std::vector<uint8_t> uyvy, yuy2, planar(kWidth * kHeight, 255);
    for (int row = 0; row < kHeight; ++row) {
        uyvy.insert(uyvy.end(), {90, 81, 240, 126, 255, 255});
        yuy2.insert(yuy2.end(), {81, 90, 126, 240, 255, 255});
        planar[row * kWidth] = 81, planar[row * kWidth + 1] = 126;
    }
    planar.insert(planar.end(), {90, 240});  // one chroma sample: (w / 2) x (h / 2)
    struct Source {
        int format;
        const std::vector<uint8_t> &bytes;
        int rowsWritten;  // 4:2:0's odd last row has no chroma row
    };
    const Source sources[] = {
        {KV_FORMAT_UYVY, uyvy, 3}, {KV_FORMAT_YUY2, yuy2, 3}, {KV_FORMAT_YUV420_PLANAR, planar, 2}};
    struct Destination {
        int format;
        std::vector<uint8_t> firstTwoPixels;
    };
    const Destination destinations[] = {
        {KV_FORMAT_RGB24, {0, 0, 254, 51, 51, 255}},
        {KV_FORMAT_RGB24_ALT, {254, 0, 0, 255, 51, 51}},
        {KV_FORMAT_RGB32, {0, 0, 254, kUntouched, 51, 51, 255, kUntouched}},
    };
    for (const Source &from : sources) {
        for (const Destination &to : destinations) {
            SCOPED_TRACE(Hex(from.format) + " to " + Hex(to.format));
            const size_t pixelBytes = to.firstTwoPixels.size() / 2, rowBytes = kWidth * pixelBytes;
            std::vector<uint8_t> out(kHeight * rowBytes, kUntouched);
            EXPECT_EQ(kvColorspaceConvert(from.format, from.bytes.data(), kWidth, kHeight, to.format, out.data()), 0);
            for (int row = 0; row < kHeight; ++row) {
                std::vector<uint8_t> want = to.firstTwoPixels;
                if (row >= from.rowsWritten) want.assign(want.size(), kUntouched);
                want.insert(want.end(), pixelBytes, kUntouched);
                EXPECT_EQ(std::vector<uint8_t>(out.begin() + row * rowBytes, out.begin() + (row + 1) * rowBytes), want)
                    << "row " << row;
            }
        }
    }
}

// RGB sources: 24-bit pixels are R, G, B and 32-bit ones B, G, R, unused. Pure red, green and
// blue, and an odd count (3 x 1) whose last pixel writes nothing.
TEST(ColourConvert, RgbSourcesToPlanar422) {
    // (23 R + 79 G + 8 B + 2048) >> 7 and the chroma pairs' averages.
    const uint8_t rgb24[] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    const uint8_t bgrx32[] = {0, 0, 255, 7, 0, 255, 0, 7, 255, 0, 0, 7};
    const std::vector<uint8_t> want = {61,               // Y of red
                                       173,              // Y of green
                                       kUntouched,       // the third pixel: nothing
                                       (102 + 42) >> 1,  // U: red's and green's Cb
                                       (239 + 26) >> 1,  // V: their Cr
                                       kUntouched};      // past the planes
    for (const auto &[format, pixels] : {std::pair{KV_FORMAT_RGB24, rgb24}, std::pair{KV_FORMAT_RGB32, bgrx32}}) {
        SCOPED_TRACE(Hex(format));
        std::vector<uint8_t> out(want.size(), kUntouched);
        EXPECT_GE(kvColorspaceConvert(format, pixels, 3, 1, KV_FORMAT_YUV422_PLANAR, out.data()), 0);
        EXPECT_EQ(out, want);
    }
}

TEST(ColourConvert, NothingToConvertWritesNothing) {
    const std::vector<uint8_t> in(64, 0x80);
    struct Case {
        int from, to, width, height;
    };
    const Case cases[] = {
        {KV_FORMAT_UYVY, KV_FORMAT_RGB32, 0, 4},          {KV_FORMAT_UYVY, KV_FORMAT_RGB32, 1, 4},
        {KV_FORMAT_YUY2, KV_FORMAT_RGB24, 4, 0},          {KV_FORMAT_YUV420_PLANAR, KV_FORMAT_RGB24, 4, 1},
        {KV_FORMAT_YUY2, KV_FORMAT_RGB24, -4, 2},         {KV_FORMAT_RGB32, KV_FORMAT_YUV422_PLANAR, 1, 1},
        {KV_FORMAT_RGB24, KV_FORMAT_YUV422_PLANAR, 0, 5}, {KV_FORMAT_RGB32, KV_FORMAT_YUV422_PLANAR, -2, -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << Hex(c.from) << " to " << Hex(c.to) << " " << c.width << "x" << c.height);
        std::vector<uint8_t> out(64, kUntouched);
        EXPECT_EQ(kvColorspaceConvert(c.from, in.data(), c.width, c.height, c.to, out.data()), 0);
        EXPECT_EQ(out, std::vector<uint8_t>(64, kUntouched));
    }
    // A missing buffer when there is something to convert.
    std::vector<uint8_t> out(64, kUntouched);
    EXPECT_EQ(kvColorspaceConvert(KV_FORMAT_UYVY, nullptr, 2, 2, KV_FORMAT_RGB32, out.data()), -1);
    EXPECT_EQ(kvColorspaceConvert(KV_FORMAT_UYVY, in.data(), 2, 2, KV_FORMAT_RGB32, nullptr), -1);
    EXPECT_EQ(out, std::vector<uint8_t>(64, kUntouched));
}

}  // namespace
