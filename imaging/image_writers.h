// Saving a frame held in memory as BMP, 8-bit BMP, JPEG or TIFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace korvo::imaging {

// Pixel layouts a capture destination can hand over for saving.
enum class PixelLayout {
    Bgrx32,  // 4 bytes: blue, green, red, unused
    Bgr24,   // 3 bytes: blue, green, red
    Gray8,   // 1 byte of grey level
    // Grey samples of 10 to 16 bits, right-aligned in little-endian 16-bit cells. They
    // are saved by their top 8 bits: every format here stores 8 bits per sample.
    Gray10,
    Gray12,
    Gray14,
    Gray16,
};

// A frame in memory, top row first. The stride is the distance in bytes from one row
// to the next; it may exceed the row's pixel bytes.
struct FrameView {
    const std::uint8_t *pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    PixelLayout layout = PixelLayout::Bgrx32;
};

enum class ImageFormat {
    Bmp,      // the frame's own pixel size, bottom-up rows
    GrayBmp,  // 8 bits per pixel with a grey palette
    Jpeg,     // 24-bit RGB, quality 75, baseline
    Tiff,     // 24-bit RGB, LZW
};

// The writer a path asks for by its extension (.bmp, .jpg, .jpeg, .tif, .tiff, in any
// case); `gray` asks for the 8-bit bitmap and so needs a .bmp path. Nothing for any other
// extension or a grey request on a non-bitmap path.
std::optional<ImageFormat> FormatForPath(const std::filesystem::path &path, bool gray);

// The layout of a memory destination's format code, or nothing when the code's pixels
// are not one of the layouts above (planar, YUV, 15/16-bit RGB, byte streams).
std::optional<PixelLayout> LayoutForFormatCode(int formatCode);

// Writes the frame to `path`, replacing any file there. On failure returns false, says
// why in `*error` (when given) and leaves no file behind at `path`.
bool SaveImage(const FrameView &frame, const std::filesystem::path &path, ImageFormat format, std::string *error);

}  // namespace korvo::imaging
