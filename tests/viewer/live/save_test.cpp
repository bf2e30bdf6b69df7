// Saving the display object's frame in the four kinds, each file read back as the standard
// tools read it: the bitmaps byte by byte (headers, sizes, the bottom row stored first), the
// JPEG through libjpeg, the TIFF's tags and rows through libtiff.
#include "emulator_process.h"
#include "live/vid_blt_dib.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <tiffio.h>

namespace {

using korvo::test::TempDir;
using korvo::viewer::CVidBltDib;

// At 720 pixels a 32-bit row is 2880 bytes and an 8-bit row 720 bytes, both multiples of 4. Bitmap
// rows therefore need no padding, and the file sizes asserted below hold exactly.
constexpr int kWidth = 720, kHeight = 480;

// Blue x, green y, red x + y (all mod 256), unused 0: every row and column differs.
std::vector<uint8_t> Picture() {
    // The buffer holds four bytes a pixel in frame order (blue, green, red, unused), 720 * 480 * 4
    // = 1,382,400 bytes.
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t *pixel = &pixels[(size_t(y) * kWidth + x) * 4];
            // The uint8_t casts keep the low byte. For example, x = 300 gives blue 44, and x =
            // 700, y = 400 gives red 1100 mod 256 = 76.
            pixel[0] = uint8_t(x), pixel[1] = uint8_t(y), pixel[2] = uint8_t(x + y), pixel[3] = 0;
        }
    return pixels;
}

// Only the width and height of the record are set; the other fields stay zero. The display's
// return value is ignored here.
void Hand(CVidBltDib &display, const std::vector<uint8_t> &pixels, int width, int height, int bits) {
    KvFrameInfo info{};
    info.width = uint32_t(width);
    info.height = uint32_t(height);
    display.frame(pixels.data(), width, height, bits, info);
}

// A file that cannot be opened yields an empty vector, so the size assertions fail before any byte
// is read.
std::vector<uint8_t> Contents(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The top byte is widened to uint32_t before the 24-bit shift, so a byte of 0x80 or more does not
// shift into the sign bit of an int.
uint32_t Le32(const std::vector<uint8_t> &bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t> &bytes, size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }

// The file and information headers of a bitmap of `bitCount` bits whose pixels start at `offset`.
void ExpectBitmapHeaders(const std::vector<uint8_t> &file, int bitCount, uint32_t offset) {
    // 54 is the 14-byte file header plus the 40-byte information header.
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(Le16(file, 0), 0x4D42) << "BM";
    EXPECT_EQ(Le32(file, 2), file.size()) << "the size field";
    EXPECT_EQ(Le32(file, 6), 0u);
    EXPECT_EQ(Le32(file, 10), offset);
    EXPECT_EQ(Le32(file, 14), 40u);
    EXPECT_EQ(Le32(file, 18), uint32_t(kWidth));
    EXPECT_EQ(Le32(file, 22), uint32_t(kHeight)) << "positive: bottom-up";
    EXPECT_EQ(Le16(file, 26), 1);
    EXPECT_EQ(Le16(file, 28), bitCount);
    for (size_t field = 30; field < 54; field += 4) EXPECT_EQ(Le32(file, field), 0u) << "field at " << field;
}

// Each test gets a fresh temporary directory, a display that has not yet been handed a frame, and
// its own copy of the picture.
class Save : public ::testing::Test {
protected:
    std::string PathOf(const char *name) const { return directory.Path() + "/" + name; }

    TempDir directory;
    CVidBltDib display;
    std::vector<uint8_t> picture = Picture();
};

TEST_F(Save, BitmapHoldsTheFramesOwnPixelsBottomRowFirst) {
    Hand(display, picture, kWidth, kHeight, 32);
    ASSERT_EQ(display.save(PathOf("frame.bmp"), korvo::viewer::kSaveBitmap), 0);
    const std::vector<uint8_t> file = Contents(PathOf("frame.bmp"));
    const size_t row = size_t(kWidth) * 4;
    // 54 + 480 * 2880 = 1,382,454 bytes, with no palette for 32 bits.
    ASSERT_EQ(file.size(), 54 + size_t(kHeight) * row);
    ExpectBitmapHeaders(file, 32, 54);
    for (int stored = 0; stored < kHeight; ++stored) {
        // Stored row 0 holds frame row 479, and stored row 479 holds frame row 0.
        const int y = kHeight - 1 - stored;
        ASSERT_EQ(std::memcmp(&file[54 + stored * row], &picture[y * row], row), 0) << "stored row " << stored;
    }
}

TEST_F(Save, EightBitBitmapHoldsTheBlueBytesUnderAGreyPalette) {
    Hand(display, picture, kWidth, kHeight, 32);
    ASSERT_EQ(display.save(PathOf("grey.bmp"), korvo::viewer::kSave8BitBitmap), 0);
    const std::vector<uint8_t> file = Contents(PathOf("grey.bmp"));
    // 1078 is 54 header bytes plus 256 palette entries of 4 bytes.
    ASSERT_EQ(file.size(), 1078 + size_t(kWidth) * kHeight);
    ExpectBitmapHeaders(file, 8, 1078);
    // Read as a little-endian word, entry i has blue, green and red equal to i and the fourth byte
    // 0. For example, entry 5 reads 0x050505.
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(Le32(file, 54 + 4 * i), i * 0x010101u) << "palette entry " << i;
    // Stepping by 97 checks stored rows 0, 97, 194, 291 and 388.
    for (int stored = 0; stored < kHeight; stored += 97) {
        const int y = kHeight - 1 - stored;
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(file[1078 + size_t(stored) * kWidth + x], picture[(size_t(y) * kWidth + x) * 4]) << x << "," << y;
    }
}

TEST_F(Save, JpegOfARedFrameIsRedBaselineAtQuality75) {
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4, 0);
    // Byte 2 of each pixel is red; the other bytes stay zero.
    for (size_t i = 2; i < pixels.size(); i += 4) pixels[i] = 255;  // blue 0, green 0, red 255
    Hand(display, pixels, kWidth, kHeight, 32);
    ASSERT_EQ(display.save(PathOf("frame.jpg"), korvo::viewer::kSaveJpeg), 0);

    const std::vector<uint8_t> file = Contents(PathOf("frame.jpg"));
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    EXPECT_FALSE(info.progressive_mode);
    EXPECT_EQ(info.jpeg_color_space, JCS_YCbCr);
    // Quality 75 halves the standard tables: the luminance table's first entry 16 becomes 8.
    ASSERT_NE(info.quant_tbl_ptrs[0], nullptr);
    EXPECT_EQ(info.quant_tbl_ptrs[0]->quantval[0], 8);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    ASSERT_EQ(info.output_width, JDIMENSION(kWidth));
    ASSERT_EQ(info.output_height, JDIMENSION(kHeight));
    std::vector<uint8_t> row(size_t(kWidth) * 3);
    JSAMPROW rows[1] = {row.data()};
    // Every 41st column is sampled (0, 41, …, 697). The tolerance of 5 absorbs rounding in the
    // colour conversion to and from YCbCr.
    while (info.output_scanline < info.output_height) {
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < kWidth; x += 41) {
            EXPECT_GE(row[3 * x], 250) << "red";
            EXPECT_LE(row[3 * x + 1], 5) << "green";
            EXPECT_LE(row[3 * x + 2], 5) << "blue";
        }
    }
    // Finishing before destroying lets libjpeg close the decode; destroying releases the decoder's
    // memory.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

TEST_F(Save, TiffIsOneStripOrganisedLzwRgbImage) {
    Hand(display, picture, kWidth, kHeight, 32);
    ASSERT_EQ(display.save(PathOf("frame.tif"), korvo::viewer::kSaveTiff), 0);
    TIFF *tiff = TIFFOpen(PathOf("frame.tif").c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    // TIFFGetField returns 1 when the tag is present. The value starts at 0, so a missing tag
    // compares as 0 rather than as uninitialised memory.
    auto field32 = [&](ttag_t tag) {
        uint32_t value = 0;
        EXPECT_EQ(TIFFGetField(tiff, tag, &value), 1) << "tag " << tag;
        return value;
    };
    auto field16 = [&](ttag_t tag) {
        uint16_t value = 0;
        EXPECT_EQ(TIFFGetField(tiff, tag, &value), 1) << "tag " << tag;
        return value;
    };
    EXPECT_EQ(field32(TIFFTAG_IMAGEWIDTH), uint32_t(kWidth));
    EXPECT_EQ(field32(TIFFTAG_IMAGELENGTH), uint32_t(kHeight));
    EXPECT_EQ(field16(TIFFTAG_ORIENTATION), ORIENTATION_TOPLEFT);
    EXPECT_EQ(field16(TIFFTAG_SAMPLESPERPIXEL), 3);
    EXPECT_EQ(field16(TIFFTAG_BITSPERSAMPLE), 8);
    EXPECT_EQ(field16(TIFFTAG_PLANARCONFIG), PLANARCONFIG_CONTIG);
    EXPECT_EQ(field16(TIFFTAG_PHOTOMETRIC), PHOTOMETRIC_RGB);
    EXPECT_EQ(field16(TIFFTAG_COMPRESSION), COMPRESSION_LZW);
    // Rows per strip must equal what libtiff chooses for this image when no size is requested.
    EXPECT_EQ(field32(TIFFTAG_ROWSPERSTRIP), TIFFDefaultStripSize(tiff, uint32_t(-1)));
    EXPECT_FALSE(TIFFIsTiled(tiff));
    std::vector<uint8_t> row(size_t(kWidth) * 3);
    for (int y = 0; y < kHeight; ++y) {  // in order: LZW strips are read from their start
        // TIFFReadScanline returns 1 for a row that was read.
        ASSERT_EQ(TIFFReadScanline(tiff, row.data(), uint32_t(y), 0), 1);
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t *pixel = &picture[(size_t(y) * kWidth + x) * 4];
            // The file stores red, green, blue, while the frame stores blue, green, red. For pixel
            // (10, 20) the row bytes are 30, 20, 10.
            ASSERT_EQ(row[3 * x], pixel[2]) << x << "," << y;
            ASSERT_EQ(row[3 * x + 1], pixel[1]);
            ASSERT_EQ(row[3 * x + 2], pixel[0]);
        }
    }
    // TIFFReadDirectory returns 0 when the file has no further image.
    EXPECT_EQ(TIFFReadDirectory(tiff), 0) << "a single image";
    TIFFClose(tiff);
}

// A 10-bit frame is saved by its top 8 bits, as it is drawn.
TEST_F(Save, TenBitFramesAreSavedAsGrey) {
    // Each sample takes two bytes, low byte first.
    std::vector<uint8_t> samples(size_t(kWidth) * kHeight * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        // For example, i = 200 gives 1400 mod 1024 = 376, which saves as grey 376 >> 2 = 94.
        const uint16_t sample = uint16_t((i * 7) % 1024);
        samples[2 * i] = uint8_t(sample), samples[2 * i + 1] = uint8_t(sample >> 8);
    }
    Hand(display, samples, kWidth, kHeight, 10);
    ASSERT_EQ(display.save(PathOf("wide.bmp"), korvo::viewer::kSaveBitmap), 0);
    const std::vector<uint8_t> file = Contents(PathOf("wide.bmp"));
    // A 10-bit frame saves as a palette bitmap of the same size as the 8-bit kind.
    ASSERT_EQ(file.size(), 1078 + size_t(kWidth) * kHeight);
    ExpectBitmapHeaders(file, 8, 1078);
    // The first stored row is the frame's bottom row, which starts at sample 479 * 720 = 344,880.
    const size_t bottomRow = size_t(kHeight - 1) * kWidth;
    for (int x = 0; x < kWidth; ++x) EXPECT_EQ(file[1078 + x], uint8_t(((bottomRow + x) * 7 % 1024) >> 2)) << x;
}

TEST_F(Save, FailsWithoutAFrameOrAPlaceToWrite) {
    // Before any frame is handed over, save returns -1 and leaves no file behind.
    EXPECT_EQ(display.save(PathOf("none.bmp"), korvo::viewer::kSaveBitmap), -1);
    EXPECT_FALSE(std::ifstream(PathOf("none.bmp")).good());
    Hand(display, picture, kWidth, kHeight, 32);
    // Each of the four kinds must fail when its directory does not exist.
    for (int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(display.save(PathOf("missing/frame"), kind), -1);
    }
    // Any kind above 3 is refused, even with a frame and a writable path.
    EXPECT_EQ(display.save(PathOf("frame.bmp"), 4), -1) << "no such kind";
}

}  // namespace
