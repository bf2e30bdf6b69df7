// JPEG files decoded with libjpeg; failures inside libjpeg come back as results.
#include "test_frames.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <jpeglib.h>

namespace korvo::imaging::test {
namespace {

struct Decoded {
    int width = 0, height = 0, components = 0;
    // Starting true, a file that fails to decode also fails the check that it is not progressive.
    bool progressive = true;
    int lumaQuant0 = 0;  // first luminance quantiser, 8 at quality 75
    std::vector<std::uint8_t> rgb;
    Rgb At(int x, int y) const {
        const std::uint8_t *p = &rgb[(std::size_t(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

Decoded Decode(const std::filesystem::path &path) {
    Decoded out;
    // The file is closed by fclose on every return path.
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return out;
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // libjpeg's standard error handler exits the process on a fatal error, so a broken file ends
    // the run rather than returning.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.get());
    jpeg_read_header(&info, TRUE);
    out.progressive = info.progressive_mode;
    out.lumaQuant0 = info.quant_tbl_ptrs[0] ? info.quant_tbl_ptrs[0]->quantval[0] : 0;
    // RGB output is requested, so grey files also decode to 3 components, as the test expects for
    // every case.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = info.output_width;
    out.height = info.output_height;
    out.components = info.output_components;
    out.rgb.resize(std::size_t(out.width) * out.height * out.components);
    while (info.output_scanline < info.output_height) {
        // Each scanline is decoded straight into its row of the output buffer.
        JSAMPROW row = &out.rgb[std::size_t(info.output_scanline) * out.width * out.components];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

// Four flat quarters, large enough that compression keeps their colours.
Pattern Quarters(Rgb a, Rgb b, Rgb c, Rgb d) {
    // For the 96×64 frame, the split at x 48 and y 32 gives four quarters of 48×32.
    return [=](int x, int y) { return y < 32 ? (x < 48 ? a : b) : (x < 48 ? c : d); };
}

struct ColourCase {
    const char *name;
    PixelLayout layout;
    Rgb quarters[4];
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const ColourCase &c, std::ostream *os) { *os << c.name; }

class JpegColourTest : public ImagingTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(JpegColourTest, DecodesToTheFramesColours) {
    const ColourCase c = GetParam();
    const TestFrame frame(c.layout, 96, 64, Quarters(c.quarters[0], c.quarters[1], c.quarters[2], c.quarters[3]));
    const auto path = dir_ / "frame.jpg";
    std::string error;
    ASSERT_TRUE(SaveImage(frame.View(), path, ImageFormat::Jpeg, &error)) << error;

    const Decoded image = Decode(path);
    ASSERT_EQ(image.width, 96);
    ASSERT_EQ(image.height, 64);
    ASSERT_EQ(image.components, 3);
    EXPECT_FALSE(image.progressive);
    // A first luminance value of 8 is the quality-75 table, and the file must be baseline.
    EXPECT_EQ(image.lumaQuant0, 8);
    // Each point is the centre of its quarter, 24 and 16 pixels in from its edges, far from the
    // boundaries where compression blurs the colours.
    const int centres[4][2] = {{24, 16}, {72, 16}, {24, 48}, {72, 48}};
    for (int q = 0; q < 4; ++q) {
        const Rgb want = c.quarters[q];
        const Rgb got = image.At(centres[q][0], centres[q][1]);
        // 8 levels of difference are allowed per channel for compression loss.
        EXPECT_NEAR(got.r, want.r, 8) << "quarter " << q;
        EXPECT_NEAR(got.g, want.g, 8) << "quarter " << q;
        EXPECT_NEAR(got.b, want.b, 8) << "quarter " << q;
    }
    if (auto type = FileType(path)) {
        EXPECT_NE(type->find("JPEG image data"), std::string::npos) << *type;
    }
}

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

INSTANTIATE_TEST_SUITE_P(
    Layouts, JpegColourTest,
    ::testing::Values(
        ColourCase{"Bgrx", PixelLayout::Bgrx32, {kRed, kGreen, kBlue, kWhite}},
        ColourCase{"Bgr", PixelLayout::Bgr24, {kBlue, kWhite, kRed, kGreen}},
        ColourCase{"Grey", PixelLayout::Gray8, {{20, 20, 20}, {90, 90, 90}, {160, 160, 160}, {235, 235, 235}}},
        ColourCase{"Grey16", PixelLayout::Gray16, {{235, 235, 235}, {20, 20, 20}, {90, 90, 90}, {160, 160, 160}}}),
    [](const auto &info) { return std::string(info.param.name); });

using JpegFailureTest = ImagingTest;

// Wider than JPEG can describe: libjpeg reports the error from inside the compressor,
// after the file was opened.
TEST_F(JpegFailureTest, LibraryErrorIsAResultAndLeavesNoFile) {
    // 70000 is more than the 65535 that a JPEG header's 16-bit width can hold.
    const TestFrame wide(PixelLayout::Gray8, 70000, 1, GreyGradient);
    const auto path = dir_ / "wide.jpg";
    std::string error;
    EXPECT_FALSE(SaveImage(wide.View(), path, ImageFormat::Jpeg, &error));
    EXPECT_NE(error.find("JPEG"), std::string::npos) << error;
    // The failed save must leave no partial file behind.
    EXPECT_FALSE(std::filesystem::exists(path));

    // The process goes on, and so does the next save.
    const TestFrame small(PixelLayout::Gray8, 8, 8, GreyGradient);
    // The same path is reused, so the save that follows must work even after the earlier failure
    // inside libjpeg.
    EXPECT_TRUE(SaveImage(small.View(), path, ImageFormat::Jpeg, &error)) << error;
    EXPECT_EQ(Decode(path).width, 8);
}

}  // namespace
}  // namespace korvo::imaging::test
