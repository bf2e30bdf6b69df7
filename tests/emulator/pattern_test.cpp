// The test-pattern generator alone: layouts of every format, the bars' exact colours, the
// counter and marker that change by frame, the label per board and input, the adjustments.
#include <pattern.h>

#include <cstring>

#include <gtest/gtest.h>

namespace korvo::pattern {
namespace {

// A 64-pixel width makes each of the eight bars exactly 8 pixels wide, so bar b covers x = 8b to
// 8b + 7.
constexpr uint32_t kWidth = 64, kHeight = 48;

// One row per format code: the byte size and plane count that StandardLayout must report for a 64
// × 48 picture.
struct FormatCase {
    uint32_t code;
    size_t size;  // bytes of a 64 × 48 picture
    uint32_t planes;
};

// Sizes follow from the bytes each pixel takes. For example, 0x18 gives 64 × 48 × 3 = 9216, and
// 0x10C gives 3072 luma bytes plus two 768-byte chroma planes, which is 4608. Code 0x77 matches no
// case in Stored or Expected, so it takes their default branches.
const FormatCase kFormats[] = {
    {0x0F, 6144, 1},    {0x10, 6144, 1},   {0x18, 9216, 1},   {0x20, 12288, 1}, {0x10C, 4608, 3},  {0x10F, 6144, 1},
    {0x110, 6144, 1},   {0x111, 6144, 3},  {0x120, 12288, 3}, {0x208, 3072, 1}, {0x20A, 6144, 1},  {0x20C, 6144, 1},
    {0x20D, 6144, 1},   {0x210, 6144, 1},  {0x408, 3328, 1},  {0x808, 3072, 1}, {0x1018, 9216, 3}, {0x1118, 9216, 3},
    {0x1130, 18432, 3}, {0x2018, 9216, 1}, {0x77, 12288, 1},  // unknown: 32-bit RGB
};

// Both readers use at(), so a miscomputed offset throws std::out_of_range and fails the test
// instead of reading past the buffer.
uint32_t Byte(const std::vector<uint8_t> &bytes, size_t at) { return bytes.at(at); }
// Reads a little-endian 16-bit cell: the low byte comes first.
uint32_t Cell(const std::vector<uint8_t> &bytes, size_t at) { return bytes.at(at) | bytes.at(at + 1) << 8; }

// A pixel as the format stores it, each component brought to 8 bits: {R, G, B}, {Y, U, V}
// or {grey}.
std::vector<uint32_t> Stored(const Layout &layout, const std::vector<uint8_t> &b, uint32_t x, uint32_t y) {
    const auto &p = layout.planes;
    // The row starts of all three planes are computed up front. Only the planar cases read row1
    // and row2.
    size_t row0 = p[0].offset + y * p[0].pitch, row1 = p[1].offset + y * p[1].pitch,
           row2 = p[2].offset + y * p[2].pitch;
    switch (layout.format) {
    case 0x0F: {
        // The cell packs three 5-bit fields at bits 10, 5 and 0. Shifting each field left by 3
        // widens it to 8 bits, which clears the low three bits; Expected masks with 0xF8 to match.
        uint32_t v = Cell(b, row0 + 2 * x);
        return {(v >> 10 & 31) << 3, (v >> 5 & 31) << 3, (v & 31) << 3};
    }
    case 0x10: {
        uint32_t v = Cell(b, row0 + 2 * x);
        // Green has 6 bits here (bits 5 to 10), so it is widened by 2, and Expected masks it with
        // 0xFC.
        return {(v >> 11 & 31) << 3, (v >> 5 & 63) << 2, (v & 31) << 3};
    }
    // The bytes are stored in B, G, R order; the 0x2018 case below reads the same three bytes in
    // R, G, B order.
    case 0x18: return {Byte(b, row0 + 3 * x + 2), Byte(b, row0 + 3 * x + 1), Byte(b, row0 + 3 * x)};
    case 0x2018: return {Byte(b, row0 + 3 * x), Byte(b, row0 + 3 * x + 1), Byte(b, row0 + 3 * x + 2)};
    case 0x1018: return {Byte(b, row0 + x), Byte(b, row1 + x), Byte(b, row2 + x)};
    case 0x10C: {
        // Chroma is halved both across and down. For example, pixel (12, 2) reads chroma byte 1 ×
        // pitch + 6 of planes 1 and 2.
        size_t chroma = (y / 2) * p[1].pitch + x / 2;
        return {Byte(b, row0 + x), Byte(b, p[1].offset + chroma), Byte(b, p[2].offset + chroma)};
    }
    // Chroma is halved across only, so it uses the same row y but column x / 2.
    case 0x111: return {Byte(b, row0 + x), Byte(b, row1 + x / 2), Byte(b, row2 + x / 2)};
    case 0x1118: return {Byte(b, row0 + x), Byte(b, row1 + x), Byte(b, row2 + x)};
    // Each 16-bit cell is shifted right by 2 to bring it to 8 bits. Chroma here is halved across,
    // so it reads the cell at 2 × (x / 2).
    case 0x120: return {Cell(b, row0 + 2 * x) >> 2, Cell(b, row1 + 2 * (x / 2)) >> 2, Cell(b, row2 + 2 * (x / 2)) >> 2};
    case 0x1130: return {Cell(b, row0 + 2 * x) >> 2, Cell(b, row1 + 2 * x) >> 2, Cell(b, row2 + 2 * x) >> 2};
    case 0x10F: {
        // Two pixels share 4 bytes. In this case Y sits at bytes 1 and 3, U at byte 0 and V at
        // byte 2, and the pixel's parity picks its Y.
        size_t pair = row0 + 4 * (x / 2);
        return {Byte(b, pair + (x % 2 ? 3 : 1)), Byte(b, pair), Byte(b, pair + 2)};
    }
    case 0x110: {
        size_t pair = row0 + 4 * (x / 2);
        // Same pairing as the case above, with Y at bytes 0 and 2, U at byte 1 and V at byte 3.
        return {Byte(b, pair + (x % 2 ? 2 : 0)), Byte(b, pair + 1), Byte(b, pair + 3)};
    }
    case 0x208:
    case 0x808:
    case 0x408: return {Byte(b, row0 + x)};
    case 0x20A:
    case 0x20C:
    case 0x20D:
    // The shift is the low byte of the code minus 8. For example, 0x20A shifts by 2 and 0x210
    // shifts by 8, so each cell is brought to 8 bits.
    case 0x210: return {Cell(b, row0 + 2 * x) >> ((layout.format & 0xFF) - 8)};
    // The default is 4 bytes a pixel, read back as R from byte 2, G from byte 1 and B from byte 0.
    default: return {Byte(b, row0 + 4 * x + 2), Byte(b, row0 + 4 * x + 1), Byte(b, row0 + 4 * x)};
    }
}

// What a colour must read as in the format.
std::vector<uint32_t> Expected(uint32_t format, Rgb c) {
    switch (format) {
    // The masks drop the bits that Stored loses when it widens 5-bit fields, so an exact match is
    // possible.
    case 0x0F: return {c.r & 0xF8u, c.g & 0xF8u, c.b & 0xF8u};
    case 0x10: return {c.r & 0xF8u, c.g & 0xFCu, c.b & 0xF8u};
    case 0x10C:
    case 0x10F:
    case 0x110:
    case 0x111:
    case 0x120:
    case 0x1118:
    case 0x1130: {
        // Every YUV layout is compared with the same ToYuv triple, so subsampling only works if
        // each bar is uniform across the sampled pixels.
        Yuv q = ToYuv(c);
        return {q.y, q.u, q.v};
    }
    case 0x208:
    case 0x20A:
    case 0x20C:
    case 0x20D:
    case 0x210:
    case 0x408:
    case 0x808: return {ToGrey(c)};
    default: return {c.r, c.g, c.b};
    }
}

std::vector<uint8_t> Picture(const Generator &generator, uint64_t frame) {
    // The buffer is sized from the generator's own shape, so Render fills it exactly.
    std::vector<uint8_t> bytes(generator.Shape().Size());
    generator.Render(frame, bytes);
    return bytes;
}

TEST(Pattern, EveryFormatHasItsSizeAndExactBars) {
    for (const FormatCase &format : kFormats) {
        // The layout's size and plane count are checked against the table before anything is
        // rendered into it.
        Layout layout = StandardLayout(format.code, kWidth, kHeight);
        EXPECT_EQ(layout.Size(), format.size) << std::hex << format.code;
        EXPECT_EQ(layout.planeCount, format.planes) << std::hex << format.code;
        Generator generator(layout, {}, {});
        std::vector<uint8_t> picture = Picture(generator, 1);
        for (uint32_t bar = 0; bar < kBars.size(); ++bar) {
            uint32_t x = (2 * bar + 1) * kWidth / 16;
            EXPECT_EQ(Stored(layout, picture, x, 2), Expected(layout.format, kBars[bar]))
                << std::hex << format.code << " bar " << bar;
        }
    }
}

TEST(Pattern, YuvBarsAreStudioRange) {
    // The expected values are exact, so any rounding change in ToYuv or ToGrey fails here. Index 0
    // is the white bar and index 5 the red one.
    EXPECT_EQ(ToYuv(kBars[0]), (Yuv{180, 128, 128}));
    EXPECT_EQ(ToYuv(kBars[7]), (Yuv{16, 128, 128}));
    EXPECT_EQ(ToYuv(kBars[5]), (Yuv{65, 100, 212}));  // red
    EXPECT_EQ(ToGrey(kBars[0]), 191);
}

TEST(Pattern, ByteStreamsStartWithTheirLength) {
    Generator generator(StandardLayout(0x408, kWidth, kHeight), {}, {});
    std::vector<uint8_t> picture = Picture(generator, 0);
    uint32_t length;
    // The first 4 bytes are read in host byte order; for 64 × 48 they hold 3072.
    std::memcpy(&length, picture.data(), sizeof length);
    EXPECT_EQ(length, kWidth * kHeight);
    // Pixels start 256 bytes in, which is why 0x408 needs 3072 + 256 = 3328 bytes. Row 2, column 4
    // is byte 256 + 128 + 4 = 388, inside the white bar.
    EXPECT_EQ(picture[256 + 2 * kWidth + 4], ToGrey(kBars[0]));
}

TEST(Pattern, CounterAndMarkerChangeWithTheFrame) {
    Layout layout = StandardLayout(0x18, 640, 480);
    Generator generator(layout, {}, {});
    std::vector<uint8_t> one = Picture(generator, 1), two = Picture(generator, 2);
    Geometry geometry = GeometryOf(640, 480);
    // Copies a rectangle out of the single-plane layout at 3 bytes a pixel, one row per pitch, so
    // two frames can be compared region by region.
    auto region = [&](const std::vector<uint8_t> &picture, const Rect &rect) {
        std::vector<uint8_t> bytes;
        for (uint32_t y = rect.y; y < rect.y + rect.height; ++y)
            bytes.insert(bytes.end(), picture.begin() + y * layout.planes[0].pitch + rect.x * 3,
                         picture.begin() + y * layout.planes[0].pitch + (rect.x + rect.width) * 3);
        return bytes;
    };
    EXPECT_NE(region(one, geometry.counter), region(two, geometry.counter));
    EXPECT_EQ(region(one, geometry.label), region(two, geometry.label));
    // The strip between the bars and the ramp's bottom holds the part that changes with each
    // frame. The bars above it must stay identical.
    Rect ramp{0, geometry.barsBottom, 640, geometry.rampBottom - geometry.barsBottom};
    EXPECT_NE(region(one, ramp), region(two, ramp));
    Rect bars{0, 0, 640, geometry.barsBottom};
    EXPECT_EQ(region(one, bars), region(two, bars));
    // The same frame is the same picture.
    EXPECT_EQ(Picture(generator, 2), two);
}

TEST(Pattern, EachBoardAndInputHasItsOwnPicture) {
    Layout layout = StandardLayout(0x208, 320, 240);
    // All three pictures use the same frame, 5, so any difference comes only from the generator's
    // third argument.
    std::vector<uint8_t> a = Picture(Generator(layout, {}, {0, 0}), 5);
    std::vector<uint8_t> b = Picture(Generator(layout, {}, {0, 1}), 5);
    std::vector<uint8_t> c = Picture(Generator(layout, {}, {1, 0}), 5);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(b, c);
}

TEST(Pattern, AdjustmentsChangeThePicture) {
    Layout layout = StandardLayout(0x20, kWidth, kHeight);
    std::vector<uint8_t> plain = Picture(Generator(layout, {}, {}), 3);
    // Four values of 128 must give exactly the picture with no adjustments.
    EXPECT_EQ(Picture(Generator(layout, {128, 128, 128, 128}, {}), 3), plain);
    struct Case {
        Adjustments adjustments;
        bool brighterWhite;  // the white bar's red gets brighter, else it changes at all
    };
    const Case cases[] = {
        {{200, 128, 128, 128}, true},
        {{128, 200, 128, 128}, true},
        {{128, 128, 0, 128}, false},
        {{128, 128, 128, 64}, false},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> adjusted = Picture(Generator(layout, c.adjustments, {}), 3);
        EXPECT_NE(adjusted, plain);
        // Pixel (4, 2) lies in the white bar. The default branch of Stored reads its red from byte
        // 2.
        std::vector<uint32_t> white = Stored(layout, adjusted, 4, 2);
        if (c.brighterWhite) {
            EXPECT_GT(white[0], uint32_t{kBarLevel});
        }
    }
    // No saturation leaves grey: the red bar's components come together.
    std::vector<uint8_t> grey = Picture(Generator(layout, {128, 128, 0, 128}, {}), 3);
    // x = 5 × 64 / 8 + 4 = 44 is the middle of the red bar. A spread of at most 2 between
    // components allows for rounding.
    std::vector<uint32_t> red = Stored(layout, grey, 5 * kWidth / 8 + 4, 2);
    EXPECT_LE(std::max({red[0], red[1], red[2]}) - std::min({red[0], red[1], red[2]}), 2u);
}

TEST(Pattern, OddAndTinySizesStayInsideTheirBuffer) {
    // There are no expectations here. The test passes when Render completes for every format at
    // widths and heights of 1, odd values and a tall narrow picture, with a large frame number and
    // non-neutral adjustments.
    for (const FormatCase &format : kFormats)
        for (auto [width, height] : {std::pair{1u, 1u}, {3u, 5u}, {17u, 9u}, {2u, 200u}}) {
            Layout layout = StandardLayout(format.code, width, height);
            Generator generator(layout, {99, 150, 40, 200}, {3, 2});
            std::vector<uint8_t> picture(layout.Size());
            generator.Render(123456789, picture);
        }
}

}  // namespace
}  // namespace korvo::pattern
