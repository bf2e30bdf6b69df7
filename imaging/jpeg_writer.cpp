// JPEG through libjpeg: 24-bit RGB, library defaults, quality 75, baseline. Errors inside
// libjpeg come back as a result (jpeg_error_trap.h).
#include "jpeg_error_trap.h"
#include "output_file.h"
#include "pixel_rows.h"
#include "writers.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace korvo::imaging {
namespace {

// The error manager may leave this function by longjmp at any library call, so it holds
// no object with a destructor: everything it uses is owned by the caller.
bool Compress(jpeg_compress_struct &info, JpegErrorTrap &trap, std::FILE *file, const FrameView &frame,
              std::uint8_t *row) {
    if (setjmp(trap.jump)) return false;
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = frame.width;
    info.image_height = frame.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    jpeg_start_compress(&info, TRUE);
    JSAMPROW rows[1] = {row};
    while (info.next_scanline < info.image_height) {
        RowToRgb(frame, info.next_scanline, row);
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

}  // namespace

bool WriteJpeg(const FrameView &frame, const std::filesystem::path &path, std::string &error) {
    std::vector<std::uint8_t> row(std::size_t(frame.width) * 3);
    OutputFile file(path, error);
    if (!file.Stream()) return false;

    JpegErrorTrap trap{};
    jpeg_compress_struct info{};
    info.err = trap.Install();
    const bool compressed = Compress(info, trap, file.Stream(), frame, row.data());
    jpeg_destroy_compress(&info);
    if (!compressed) {
        error = std::string("JPEG: ") + trap.message;
        return false;
    }
    return file.Close();
}

}  // namespace korvo::imaging
