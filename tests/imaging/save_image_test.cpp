// Choosing the writer, and failures that every writer reports as results.
#include "test_frames.h"

#include <fstream>

#include <gtest/gtest.h>

namespace korvo::imaging::test {
namespace {

// Each row fixes the expected format for one path and grey flag. The extension is matched in any
// letter case, and the folder part of the path is ignored. A grey frame saved as .bmp gets
// GrayBmp, but a grey .jpg or .tif gets no format. A name that only equals an extension ("bmp") or
// has none ("frame") also gets no format.
TEST(FormatForPath, ChoosesByExtensionInAnyCase) {
    struct Case {
        const char *path;
        bool gray;
        std::optional<ImageFormat> format;
    } cases[] = {
        {"a/frame.bmp", false, ImageFormat::Bmp},
        {"frame.BMP", true, ImageFormat::GrayBmp},
        {"frame.jpg", false, ImageFormat::Jpeg},
        {"frame.JPEG", false, ImageFormat::Jpeg},
        {"frame.tif", false, ImageFormat::Tiff},
        {"frame.Tiff", false, ImageFormat::Tiff},
        {"frame.jpg", true, std::nullopt},
        {"frame.tif", true, std::nullopt},
        {"frame.png", false, std::nullopt},
        {"frame", false, std::nullopt},
        {"bmp", false, std::nullopt},
    };
    // A failure prints the path and the grey flag, because several rows share a path.
    for (const Case &c : cases) EXPECT_EQ(FormatForPath(c.path, c.gray), c.format) << c.path << " gray " << c.gray;
}

// Each row names one code and the layout it must map to, or nullopt where no layout may be chosen;
// rows are checked independently.
TEST(LayoutForFormatCode, PackedRgbAndGreyLayoutsOnly) {
    struct Case {
        int code;
        std::optional<PixelLayout> layout;
    } cases[] = {
        {32, PixelLayout::Bgrx32},    {0x20, PixelLayout::Bgrx32},  {0x12345, PixelLayout::Bgrx32},
        {0x18, PixelLayout::Bgr24},   {0x2018, PixelLayout::Bgr24}, {0x208, PixelLayout::Gray8},
        {0x808, PixelLayout::Gray8},  {0x20A, PixelLayout::Gray10}, {0x20C, PixelLayout::Gray12},
        {0x20D, PixelLayout::Gray14}, {0x210, PixelLayout::Gray16}, {0x0F, std::nullopt},
        {0x10, std::nullopt},         {0x10C, std::nullopt},        {0x10F, std::nullopt},
        {0x110, std::nullopt},        {0x111, std::nullopt},        {0x120, std::nullopt},
        {0x408, std::nullopt},        {0x1018, std::nullopt},       {0x1118, std::nullopt},
        {0x1130, std::nullopt},
    };
    // The code is printed in hex so a failing row can be found among the table's hex literals.
    for (const Case &c : cases) EXPECT_EQ(LayoutForFormatCode(c.code), c.layout) << std::hex << c.code;
}

// Every writer, so each failure test holds all four to the same way of reporting errors.
const ImageFormat kFormats[] = {ImageFormat::Bmp, ImageFormat::GrayBmp, ImageFormat::Jpeg, ImageFormat::Tiff};

using SaveFailureTest = ImagingTest;

// There are three places a file cannot be made: under a folder that does not exist, under a
// regular file, and the scratch folder's own path. The error must contain the path and be more
// than two characters longer than it, so it carries a reason as well.
TEST_F(SaveFailureTest, UnwritablePlacesFailWithAReason) {
    const auto notADirectory = dir_ / "plain-file";
    // One known byte, so the check after the loop shows that no writer truncated or replaced this
    // file.
    std::ofstream(notADirectory) << "x";
    const std::filesystem::path places[] = {dir_ / "missing" / "frame.img", notADirectory / "frame.img", dir_};
    const TestFrame frame(PixelLayout::Bgrx32, 16, 8, Gradient);
    for (ImageFormat format : kFormats) {
        for (const auto &path : places) {
            std::string error;
            EXPECT_FALSE(SaveImage(frame.View(), path, format, &error)) << path << " format " << int(format);
            EXPECT_NE(error.find(path.string()), std::string::npos) << error;
            EXPECT_GT(error.size(), path.string().size() + 2) << error;
        }
        // A failing writer must not remove the folder it was pointed at, nor rewrite the regular
        // file in its way.
        EXPECT_TRUE(std::filesystem::is_directory(dir_));
        EXPECT_EQ(ReadBytes(notADirectory), std::vector<std::uint8_t>{'x'});
    }
}

// Every byte is refused: the writers find out while writing or flushing, and leave
// a device they did not create where it is.
TEST_F(SaveFailureTest, FullDeviceFailsWithoutRemovingIt) {
    // On Linux, /dev/full opens but fails every write with "no space left", so the error only
    // shows up when the data is written or flushed.
    const std::filesystem::path full = "/dev/full";
    if (!std::filesystem::is_character_file(full)) GTEST_SKIP() << "no /dev/full";
    const TestFrame frame(PixelLayout::Bgrx32, 64, 64, Gradient);
    for (ImageFormat format : kFormats) {
        std::string error;
        EXPECT_FALSE(SaveImage(frame.View(), full, format, &error)) << "format " << int(format);
        // The path followed by ": " is the form the error must take: the path, then the reason.
        EXPECT_NE(error.find(full.string() + ": "), std::string::npos) << error;
        EXPECT_TRUE(std::filesystem::is_character_file(full));
    }
}

// Each case copies the valid view and breaks one field. For 16 Bgrx32 pixels a row is 64 bytes, so
// a stride of 63 is one byte short.
TEST_F(SaveFailureTest, BadFramesFailAndWriteNothing) {
    const TestFrame good(PixelLayout::Bgrx32, 16, 8, Gradient);
    const FrameView base = good.View();
    struct Case {
        const char *name;
        FrameView frame;
    } cases[] = {
        {"zero width", {base.pixels, 0, 8, base.stride, base.layout}},
        {"zero height", {base.pixels, 16, 0, base.stride, base.layout}},
        {"negative width", {base.pixels, -16, 8, base.stride, base.layout}},
        {"negative height", {base.pixels, 16, -8, base.stride, base.layout}},
        {"no pixels", {nullptr, 16, 8, base.stride, base.layout}},
        {"stride shorter than a row", {base.pixels, 16, 8, 16 * 4 - 1, base.layout}},
        {"negative stride", {base.pixels, 16, 8, -base.stride, base.layout}},
    };
    for (ImageFormat format : kFormats) {
        for (const Case &c : cases) {
            const auto path = dir_ / "frame.img";
            std::string error;
            EXPECT_FALSE(SaveImage(c.frame, path, format, &error)) << c.name << " format " << int(format);
            EXPECT_FALSE(error.empty()) << c.name;
            // The path is shared by all cases, so this check after each save ties any file left
            // behind to the case that made it.
            EXPECT_FALSE(std::filesystem::exists(path)) << c.name << " format " << int(format);
        }
    }
}

TEST_F(SaveFailureTest, ErrorTextIsOptional) {
    const TestFrame frame(PixelLayout::Gray8, 4, 4, GreyGradient);
    for (ImageFormat format : kFormats) {
        EXPECT_FALSE(SaveImage(frame.View(), dir_ / "missing" / "frame.img", format, nullptr));
        EXPECT_TRUE(SaveImage(frame.View(), dir_ / "frame.img", format, nullptr));
    }
}

}  // namespace
}  // namespace korvo::imaging::test
