// Bitmaps read back by their headers: sizes, offsets, palette, bottom-up padded rows.
#include "test_frames.h"

#include <gtest/gtest.h>

namespace korvo::imaging::test {
namespace {

std::uint32_t U32(const std::vector<std::uint8_t> &b, std::size_t at) {
    // Little-endian: the byte at `at` is the lowest. The top byte is widened to unsigned before
    // the 24-bit shift, so a value of 128 or more never shifts into an int's sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t> &b, std::size_t at) { return b[at] | b[at + 1] << 8; }

struct BmpCase {
    const char *name;
    PixelLayout layout;
    ImageFormat format;
    int width, height;
    int bitCount;  // what the file must hold
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const BmpCase &c, std::ostream *os) { *os << c.name; }

class BmpTest : public ImagingTest, public ::testing::WithParamInterface<BmpCase> {};

TEST_P(BmpTest, HeadersPaletteAndRowsReadBack) {
    const BmpCase c = GetParam();
    const Pattern pattern = IsGrey(c.layout) ? Pattern(GreyGradient) : Pattern(Gradient);
    const TestFrame frame(c.layout, c.width, c.height, pattern);
    const auto path = dir_ / "frame.bmp";
    std::string error;
    ASSERT_TRUE(SaveImage(frame.View(), path, c.format, &error)) << error;

    const std::vector<std::uint8_t> file = ReadBytes(path);
    ASSERT_GE(file.size(), 54u);
    // An 8-bit file carries 256 palette entries of 4 bytes each.
    const std::uint32_t paletteBytes = c.bitCount == 8 ? 1024 : 0;
    // Rows are padded to a multiple of 4 bytes: width 33 at 24 bits gives 99 → 100, at 8 bits 33 →
    // 36, and at 32 bits 132 needs no padding.
    const std::uint32_t rowBytes = (c.width * c.bitCount / 8 + 3) / 4 * 4;
    // 54 bytes is the 14-byte file header plus the 40-byte info header.
    const std::uint32_t offset = 54 + paletteBytes;
    // 0x4D42 is the "BM" signature read little-endian.
    EXPECT_EQ(U16(file, 0), 0x4D42);
    EXPECT_EQ(U32(file, 2), file.size());
    EXPECT_EQ(file.size(), offset + std::size_t{rowBytes} * c.height);
    // The reserved field must be zero.
    EXPECT_EQ(U32(file, 6), 0u);
    EXPECT_EQ(U32(file, 10), offset);
    EXPECT_EQ(U32(file, 14), 40u);
    EXPECT_EQ(U32(file, 18), std::uint32_t(c.width));
    EXPECT_EQ(U32(file, 22), std::uint32_t(c.height));
    EXPECT_EQ(U16(file, 26), 1);
    EXPECT_EQ(U16(file, 28), c.bitCount);
    // The six fields from offset 30 to 50 must all be zero.
    for (std::size_t at = 30; at < 54; at += 4) EXPECT_EQ(U32(file, at), 0u) << "header offset " << at;
    for (std::uint32_t i = 0; i < paletteBytes / 4; ++i)
        ASSERT_EQ(U32(file, 54 + 4 * i), i * 0x010101u) << "palette entry " << i;

    // The first stored row is the bottom of the picture; 8-bit files hold the blue.
    const int pixelBytes = c.bitCount / 8;
    for (int stored = 0; stored < c.height; ++stored) {
        // Stored row 0 holds y = height − 1.
        const int y = c.height - 1 - stored;
        const std::size_t row = offset + std::size_t{rowBytes} * stored;
        for (int x = 0; x < c.width; ++x) {
            const Rgb expected = pattern(x, y);
            const std::uint8_t *p = &file[row + std::size_t(x) * pixelBytes];
            ASSERT_EQ(p[0], expected.b) << "x " << x << " y " << y;
            if (pixelBytes > 1) {
                ASSERT_EQ(p[1], expected.g) << "x " << x << " y " << y;
                ASSERT_EQ(p[2], expected.r) << "x " << x << " y " << y;
            }
        }
        // The padding bytes must be zero; width 33 at 24 bits has one such byte, at index 99.
        for (std::size_t pad = std::size_t(c.width) * pixelBytes; pad < rowBytes; ++pad)
            ASSERT_EQ(file[row + pad], 0) << "padding of stored row " << stored;
    }

    // Checked only when FileType gives a result.
    if (auto type = FileType(path)) {
        EXPECT_NE(type->find("PC bitmap"), std::string::npos) << *type;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BmpTest,
    ::testing::Values(BmpCase{"Frame720x480Bgrx", PixelLayout::Bgrx32, ImageFormat::Bmp, 720, 480, 32},
                      BmpCase{"Frame720x480Gray", PixelLayout::Bgrx32, ImageFormat::GrayBmp, 720, 480, 8},
                      BmpCase{"OddWidthBgrx", PixelLayout::Bgrx32, ImageFormat::Bmp, 33, 5, 32},
                      BmpCase{"OddWidthBgrPadded", PixelLayout::Bgr24, ImageFormat::Bmp, 33, 5, 24},
                      BmpCase{"OddWidthBgrxToGrayPadded", PixelLayout::Bgrx32, ImageFormat::GrayBmp, 33, 5, 8},
                      BmpCase{"BgrToGray", PixelLayout::Bgr24, ImageFormat::GrayBmp, 30, 4, 8},
                      BmpCase{"GreyFrameAsGray", PixelLayout::Gray8, ImageFormat::GrayBmp, 31, 6, 8},
                      BmpCase{"GreyFrameAsOwnSizeHasPalette", PixelLayout::Gray8, ImageFormat::Bmp, 32, 3, 8},
                      BmpCase{"Grey10AsOwnSize", PixelLayout::Gray10, ImageFormat::Bmp, 21, 4, 8},
                      BmpCase{"Grey16AsGray", PixelLayout::Gray16, ImageFormat::GrayBmp, 20, 3, 8}),
    [](const auto &info) { return std::string(info.param.name); });

using WideGreyTest = ImagingTest;

// Wide samples keep their top 8 bits; bits above the sample's width do not wrap it.
TEST_F(WideGreyTest, TopBitsAreTheLevel) {
    // The level is the sample shifted right by 2 and capped at 255: 0x0201 (513) gives 128 and
    // 0x0004 gives 1. 0x0400 would give 256, so it and every value above it stay at 255 instead of
    // wrapping to 0.
    const std::uint16_t cells[] = {0x0000, 0x0003, 0x0004, 0x0201, 0x03FF, 0x0400, 0xFFFF, 0x8001};
    const std::uint8_t levels[] = {0, 0, 1, 128, 255, 255, 255, 255};
    std::vector<std::uint8_t> row;
    // Two bytes per cell, low byte first.
    for (std::uint16_t cell : cells) row.insert(row.end(), {std::uint8_t(cell), std::uint8_t(cell >> 8)});
    const FrameView frame{row.data(), 8, 1, std::ptrdiff_t(row.size()), PixelLayout::Gray10};
    const auto path = dir_ / "wide.bmp";
    std::string error;
    ASSERT_TRUE(SaveImage(frame, path, ImageFormat::GrayBmp, &error)) << error;
    const std::vector<std::uint8_t> file = ReadBytes(path);
    // 1078 = 54 + 1024 for the headers and palette; one row of 8 bytes needs no padding.
    ASSERT_EQ(file.size(), 1078u + 8);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 1078, file.end()),
              std::vector<std::uint8_t>(std::begin(levels), std::end(levels)));
}

}  // namespace
}  // namespace korvo::imaging::test
