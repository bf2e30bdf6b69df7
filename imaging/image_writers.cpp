/*
 * Picks a writer from a path's extension, maps the board's destination format codes to pixel
 * layouts, and saves a frame. SaveImage checks the frame's pointer, size and stride, then switches
 * on the format to one of the four writers. Their error text, or an allocation failure, becomes
 * one message prefixed with the path.
 */
#include "image_writers.h"

#include "pixel_rows.h"
#include "writers.h"

#include <algorithm>
#include <cctype>
#include <new>

namespace korvo::imaging {

std::optional<ImageFormat> FormatForPath(const std::filesystem::path &path, bool gray) {
    std::string extension = path.extension().string();
    // Lower-casing lets "IMG.JPG" and "img.jpg" pick the same writer. tolower gets unsigned char,
    // so bytes above 127 are never passed to it as negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (extension == ".bmp") return gray ? ImageFormat::GrayBmp : ImageFormat::Bmp;
    // A grey request on any path but .bmp gives nothing, .jpg included: only the bitmap has an
    // 8-bit grey form here.
    if (gray) return std::nullopt;
    if (extension == ".jpg" || extension == ".jpeg") return ImageFormat::Jpeg;
    if (extension == ".tif" || extension == ".tiff") return ImageFormat::Tiff;
    return std::nullopt;
}

std::optional<PixelLayout> LayoutForFormatCode(int formatCode) {
    switch (formatCode) {
    case 0x18:
    case 0x2018: return PixelLayout::Bgr24;
    case 0x208:
    case 0x808: return PixelLayout::Gray8;
    case 0x20A: return PixelLayout::Gray10;
    case 0x20C: return PixelLayout::Gray12;
    case 0x20D: return PixelLayout::Gray14;
    case 0x210: return PixelLayout::Gray16;
    case 0x0F:
    case 0x10:  // 15- and 16-bit RGB
    case 0x10C:
    case 0x10F:
    case 0x110:
    case 0x111:  // YUV
    case 0x120:
    case 0x1118:
    case 0x1130:
    case 0x408:   // byte stream
    case 0x1018:  // planar RGB
        return std::nullopt;
    // KV_FORMAT_RGB32 (0x20) has no case of its own and lands here.
    default:  // every other code is 32-bit packed RGB
        return PixelLayout::Bgrx32;
    }
}

namespace {

bool CheckFrame(const FrameView &frame, std::string &error) {
    if (!frame.pixels) {
        error = "the frame has no pixels";
    } else if (frame.width <= 0 || frame.height <= 0) {
        error = "the frame's width and height must be positive";
    } else if (frame.stride < std::ptrdiff_t{frame.width} * BytesPerPixel(frame.layout)) {
        error = "the frame's row stride is shorter than its rows";
    } else {
        return true;
    }
    return false;
}

bool Write(const FrameView &frame, const std::filesystem::path &path, ImageFormat format, std::string &error) {
    switch (format) {
    case ImageFormat::Bmp: return WriteBmp(frame, path, error);
    case ImageFormat::GrayBmp: return WriteGrayBmp(frame, path, error);
    case ImageFormat::Jpeg: return WriteJpeg(frame, path, error);
    case ImageFormat::Tiff: return WriteTiff(frame, path, error);
    }
    // Reached only for a value outside the four enumerators, since the switch returns for each of
    // them.
    error = "unknown image format";
    return false;
}

}  // namespace

bool SaveImage(const FrameView &frame, const std::filesystem::path &path, ImageFormat format, std::string *error) {
    std::string reason;
    bool saved = false;
    try {
        saved = CheckFrame(frame, reason) && Write(frame, path, format, reason);
    } catch (const std::bad_alloc &) {
        reason = "out of memory";
    }
    if (!saved && error) *error = path.string() + ": " + reason;
    return saved;
}

}  // namespace korvo::imaging
