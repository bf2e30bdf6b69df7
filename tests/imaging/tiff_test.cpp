// TIFF files read back with libtiff: one strip-organised LZW RGB image, exact pixels.
#include "test_frames.h"

#include <memory>

#include <gtest/gtest.h>
#include <tiffio.h>

namespace korvo::imaging::test {
namespace {

// Names one parameterised run: the layout and the size of the frame that is saved.
struct TiffCase {
    const char *name;
    PixelLayout layout;
    int width, height;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const TiffCase &c, std::ostream *os) { *os << c.name; }

// Gives each parameterised run the scratch folder from ImagingTest.
class TiffTest : public ImagingTest, public ::testing::WithParamInterface<TiffCase> {};

// Reads one tag into T. The expectation fails when TIFFGetField does not return 1, and the value
// then stays zero-initialised.
template <typename T>
T Field(TIFF *tiff, ttag_t tag) {
    T value{};
    EXPECT_EQ(TIFFGetField(tiff, tag, &value), 1) << "tag " << tag;
    return value;
}

TEST_P(TiffTest, TagsAndPixelsReadBack) {
    const TiffCase c = GetParam();
    // Grey layouts use GreyGradient, so the RGB triple expected back is the stored level three
    // times. Every layout is then checked as 8-bit, 3-sample RGB.
    const Pattern pattern = IsGrey(c.layout) ? Pattern(GreyGradient) : Pattern(Gradient);
    const TestFrame frame(c.layout, c.width, c.height, pattern);
    const auto path = dir_ / "frame.tif";
    std::string error;
    ASSERT_TRUE(SaveImage(frame.View(), path, ImageFormat::Tiff, &error)) << error;

    std::unique_ptr<TIFF, void (*)(TIFF *)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
    ASSERT_TRUE(tiff);
    TIFF *t = tiff.get();
    EXPECT_EQ(TIFFNumberOfDirectories(t), 1);
    EXPECT_FALSE(TIFFIsTiled(t));
    EXPECT_EQ(Field<std::uint32_t>(t, TIFFTAG_IMAGEWIDTH), std::uint32_t(c.width));
    EXPECT_EQ(Field<std::uint32_t>(t, TIFFTAG_IMAGELENGTH), std::uint32_t(c.height));
    EXPECT_EQ(Field<std::uint16_t>(t, TIFFTAG_ORIENTATION), ORIENTATION_TOPLEFT);
    EXPECT_EQ(Field<std::uint16_t>(t, TIFFTAG_SAMPLESPERPIXEL), 3);
    EXPECT_EQ(Field<std::uint16_t>(t, TIFFTAG_BITSPERSAMPLE), 8);
    EXPECT_EQ(Field<std::uint16_t>(t, TIFFTAG_PLANARCONFIG), PLANARCONFIG_CONTIG);
    EXPECT_EQ(Field<std::uint16_t>(t, TIFFTAG_PHOTOMETRIC), PHOTOMETRIC_RGB);
    EXPECT_EQ(Field<std::uint16_t>(t, TIFFTAG_COMPRESSION), COMPRESSION_LZW);
    // The library's default strip height for this scanline size.
    EXPECT_EQ(Field<std::uint32_t>(t, TIFFTAG_ROWSPERSTRIP), TIFFDefaultStripSize(t, std::uint32_t(-1)));

    std::vector<std::uint8_t> row(TIFFScanlineSize(t));
    // Exactly three bytes per pixel with no row padding, whatever the frame's stride was.
    ASSERT_EQ(row.size(), std::size_t(c.width) * 3);
    // Rows are read from top to bottom, which matches ORIENTATION_TOPLEFT.
    for (int y = 0; y < c.height; ++y) {
        ASSERT_EQ(TIFFReadScanline(t, row.data(), y, 0), 1) << "row " << y;
        for (int x = 0; x < c.width; ++x) {
            const Rgb want = pattern(x, y);
            const std::uint8_t *p = &row[std::size_t(x) * 3];
            // The file holds red, green, blue in that order, while the frame's memory holds blue,
            // green, red.
            ASSERT_EQ(p[0], want.r) << "x " << x << " y " << y;
            ASSERT_EQ(p[1], want.g) << "x " << x << " y " << y;
            ASSERT_EQ(p[2], want.b) << "x " << x << " y " << y;
        }
    }
    // The check is skipped when the file tool is not installed.
    if (auto type = FileType(path)) {
        EXPECT_NE(type->find("TIFF image data"), std::string::npos) << *type;
    }
}

// Widths such as 33, 17 and 19 make row sizes that are not multiples of 4. At 300 by 100, RGB
// takes 90000 bytes, more than one libtiff default strip holds.
INSTANTIATE_TEST_SUITE_P(Layouts, TiffTest,
                         ::testing::Values(TiffCase{"Bgrx", PixelLayout::Bgrx32, 33, 5},
                                           TiffCase{"Bgr", PixelLayout::Bgr24, 17, 9},
                                           TiffCase{"Grey", PixelLayout::Gray8, 29, 7},
                                           TiffCase{"Grey12", PixelLayout::Gray12, 19, 6},
                                           TiffCase{"Grey14", PixelLayout::Gray14, 18, 5},
                                           TiffCase{"ManyStrips", PixelLayout::Bgrx32, 300, 100}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvo::imaging::test
