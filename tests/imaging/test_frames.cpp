/*
 * Makes frames with known contents for the writer tests. A pattern function gives an RGB value per
 * pixel, and TestFrame stores it row by row in the requested layout, with padding after each row
 * so that the stride matters. ImagingTest creates a unique scratch folder with mkdtemp in SetUp
 * and removes it in TearDown. ReadBytes and FileType read back what a writer produced.
 */
#include "test_frames.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace korvo::imaging::test {

Rgb Gradient(int x, int y) {
    // Each channel wraps modulo 256 when narrowed to uint8_t; for example, Gradient(2, 3) is {13,
    // 27, 75}.
    return {std::uint8_t(x * 5 + y), std::uint8_t(x * 3 + y * 7), std::uint8_t(x + y * 11 + 40)};
}

Rgb GreyGradient(int x, int y) {
    // The int sum wraps on narrowing, so at x = 30, y = 0 the level is 270 - 256 = 14.
    const std::uint8_t level = x * 9 + y * 5;
    return {level, level, level};
}

namespace {
// Padding bytes after each row's pixels, so the stride is never equal to width times pixel size.
constexpr int kJunk = 7;

// Bytes per pixel in memory, and the bit depth of a grey sample.
struct Stored {
    int bytes;
    int greyBits;  // 0 for colour
};

Stored Describe(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::Bgrx32: return {4, 0};
    case PixelLayout::Bgr24: return {3, 0};
    case PixelLayout::Gray8: return {1, 8};
    case PixelLayout::Gray10: return {2, 10};
    case PixelLayout::Gray12: return {2, 12};
    case PixelLayout::Gray14: return {2, 14};
    case PixelLayout::Gray16: return {2, 16};
    }
    // Only reached for a value outside the enumerators; it gives zero bytes per pixel.
    return {0, 0};
}
}  // namespace

bool IsGrey(PixelLayout layout) { return Describe(layout).greyBits != 0; }

TestFrame::TestFrame(PixelLayout layout, int width, int height, const Pattern &pattern)
    : layout_(layout),
      width_(width),
      height_(height),
      stride_(std::ptrdiff_t{width} * Describe(layout).bytes + kJunk),
      bytes_(stride_ * height, 0xA5) {
    const Stored stored = Describe(layout);
    for (int y = 0; y < height; ++y) {
        std::uint8_t *p = bytes_.data() + y * stride_;
        for (int x = 0; x < width; ++x, p += stored.bytes) {
            const Rgb c = pattern(x, y);
            // A wide grey sample holds the pattern's blue in its top 8 bits, with low bits filled
            // from x + y, and is stored low byte first. For Gray12, with blue 0x3C at x + y = 5,
            // the sample is 0x3C5 and is stored as bytes 0xC5, 0x03.
            if (stored.greyBits > 8) {
                const int low = stored.greyBits - 8;
                const unsigned sample = c.b << low | ((x + y) & ((1u << low) - 1));
                p[0] = sample & 0xFF;
                p[1] = sample >> 8;
                continue;
            }
            // Colour is stored blue, green, red, and Bgrx32 puts 0x5A in the fourth byte.
            p[0] = c.b;
            if (stored.greyBits) continue;
            p[1] = c.g;
            p[2] = c.r;
            if (layout == PixelLayout::Bgrx32) p[3] = 0x5A;
        }
    }
}

FrameView TestFrame::View() const { return {bytes_.data(), width_, height_, stride_, layout_}; }

void ImagingTest::SetUp() {
    // mkdtemp replaces the XXXXXX in place through data(), so the string afterwards holds the name
    // of the folder it created.
    std::string pattern = (std::filesystem::temp_directory_path() / "korvo-imaging-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
}

void ImagingTest::TearDown() {
    // The error_code overload keeps TearDown from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the file as raw bytes. A file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<std::string> FileType(const std::filesystem::path &path) {
    // Runs the shell's command -v to check that the file tool is installed, and answers nullopt
    // when it is not.
    if (std::system("command -v file >/dev/null 2>&1") != 0) return std::nullopt;
    const std::string command = "file -b '" + path.string() + "'";
    // The unique_ptr's pclose deleter closes the pipe on every return path.
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return std::nullopt;
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) text += buffer;
    return text;
}

}  // namespace korvo::imaging::test
