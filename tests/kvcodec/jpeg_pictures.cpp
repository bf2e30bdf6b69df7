/*
 * Decodes JPEG bytes with libjpeg into 3-byte-per-pixel RGB and checks the result against the test
 * picture's colour bars. DecodeJpeg owns the error trap and the decompress struct; Decompress
 * holds the setjmp, so a libjpeg error lands back there and yields false. The struct is destroyed
 * on both paths. MissingBars samples one pixel per bar and reports each one that is off by more
 * than kTolerance in any channel.
 */
#include "jpeg_pictures.h"

#include "imaging/jpeg_error_trap.h"
#include "pattern.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace korvo::test {
namespace {

// Compression leaves flat areas within a few levels.
constexpr int kTolerance = 6;

// libjpeg may leave by longjmp at any of its calls: no object with a destructor here.
bool Decompress(jpeg_decompress_struct &info, imaging::JpegErrorTrap &trap, std::span<const uint8_t> bytes,
                DecodedJpeg &out) {
    // A nonzero return means a libjpeg call jumped back through the trap; the caller still
    // destroys the struct.
    if (setjmp(trap.jump)) return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    out.components = info.num_components;
    // Read after the header and before decompression starts; it is 0 when table 0 is absent.
    out.lumaQuantiser = info.quant_tbl_ptrs[0] ? info.quant_tbl_ptrs[0]->quantval[0] : 0;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = int(info.output_width);
    out.height = int(info.output_height);
    // For example, 320×240 gives 230400 bytes.
    out.rgb.resize(size_t(out.width) * out.height * 3);
    while (info.output_scanline < info.output_height) {
        // One scanline per call, written at scanline × width × 3.
        JSAMPROW row = &out.rgb[size_t(info.output_scanline) * out.width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

std::optional<DecodedJpeg> DecodeJpeg(std::span<const uint8_t> bytes, std::string &error) {
    imaging::JpegErrorTrap trap{};
    jpeg_decompress_struct info{};
    info.err = trap.Install();
    DecodedJpeg picture;
    const bool decoded = Decompress(info, trap, bytes, picture);
    // Runs whether or not decoding succeeded, releasing libjpeg's memory even after a jump.
    jpeg_destroy_decompress(&info);
    if (!decoded) {
        error = trap.message;
        return std::nullopt;
    }
    return picture;
}

std::vector<std::string> MissingBars(const DecodedJpeg &picture, bool grey) {
    std::vector<std::string> missing;
    // A quarter of barsBottom: with barsBottom 160, row 40.
    const int row = int(pattern::GeometryOf(uint32_t(picture.width), uint32_t(picture.height)).barsBottom) / 4;
    for (size_t bar = 0; bar < pattern::kBars.size(); ++bar) {
        pattern::Rgb want = pattern::kBars[bar];
        if (grey) {
            const uint8_t level = pattern::ToGrey(want);
            want = {level, level, level};
        }
        // The middle of bar b out of eight equal bars: at width 320, bar 0 is read at x 20 and bar
        // 7 at x 300.
        const int x = int((2 * bar + 1) * size_t(picture.width) / 16);
        const uint8_t *got = &picture.rgb[(size_t(row) * picture.width + x) * 3];
        // Any one channel beyond the tolerance of 6 marks the bar as missing.
        if (std::abs(got[0] - want.r) > kTolerance || std::abs(got[1] - want.g) > kTolerance ||
            std::abs(got[2] - want.b) > kTolerance)
            missing.push_back("bar " + std::to_string(bar) + ": " + std::to_string(got[0]) + "," +
                              std::to_string(got[1]) + "," + std::to_string(got[2]) + " instead of " +
                              std::to_string(want.r) + "," + std::to_string(want.g) + "," + std::to_string(want.b));
    }
    return missing;
}

}  // namespace korvo::test
