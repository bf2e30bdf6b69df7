/*
 * Converts between the boards' YUV formats and RGB on the host by mapping each format code to a
 * layout, then handing rows to a kernel table picked by instruction-set path. YUV to RGB goes row
 * by row, and two planar luma rows share one chroma row. RGB to 4:2:2 treats the whole image as
 * one run of pixel pairs. Convert chooses the fastest path once, on its first call.
 */
#include "capture/colour_convert.h"

#include "capture/colour_kernels.h"

#include <korvo/korvo.h>

#include <optional>

namespace korvo::colour {
namespace {

std::optional<YuvLayout> YuvSourceLayout(int format) {
    switch (format) {
    case KV_FORMAT_YUV420_PLANAR: return YuvLayout::Planar;
    case KV_FORMAT_UYVY: return YuvLayout::Uyvy;
    case KV_FORMAT_YUY2: return YuvLayout::Yuy2;
    default: return std::nullopt;
    }
}

std::optional<RgbLayout> RgbDestinationLayout(int format) {
    switch (format) {
    case KV_FORMAT_RGB24: return kBgr24;
    case KV_FORMAT_RGB32: return kBgrx32;
    case KV_FORMAT_RGB24_ALT: return kRgb24;
    default: return std::nullopt;
    }
}

std::optional<RgbSource> RgbSourceLayout(int format) {
    switch (format) {
    case KV_FORMAT_RGB24: return RgbSource::Rgb24;
    case KV_FORMAT_RGB32: return RgbSource::Bgrx32;
    default: return std::nullopt;
    }
}

bool Runs(Path path) {
    switch (path) {
    case Path::Plain: return true;
    case Path::Avx2: return __builtin_cpu_supports("avx2");
    case Path::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
               __builtin_cpu_supports("avx512vnni");
    }
    // Reached only for a value outside the enum's three paths.
    return false;
}

const Kernels &KernelsOf(Path path) {
    switch (path) {
    case Path::Avx2: return kAvx2Kernels;
    case Path::Avx512: return kAvx512Kernels;
    case Path::Plain: break;
    }
    // Plain, and any value outside the enum, get the scalar kernels.
    return kPlainKernels;
}

// Rows of whole pixel pairs; an odd width's last column is left as it was. A 4:2:0 image's
// chroma planes hold (w / 2) x (h / 2) samples, one row for each two luma rows, so an odd
// height's last row has no chroma of its own and is left as it was too.
int YuvToRgb(const Kernels &kernels, YuvLayout source, const uint8_t *in, int width, int height,
             const RgbLayout &layout, uint8_t *out) {
    // An image with no whole pair returns success before the pointers are checked, so null buffers
    // pass here.
    if (width < 2 || height < 1) return 0;
    if (!in || !out) return -1;
    const size_t columns = size_t(width), pairs = columns / 2;
    const size_t outPitch = columns * size_t(layout.bytesPerPixel);
    if (source == YuvLayout::Planar) {
        const size_t chromaRows = size_t(height) / 2;
        // Planar input is the Y plane (columns x height), then U, then V, each chroma plane pairs
        // x chromaRows. For width 6 and height 5: U starts at 30 and V at 36. Rows 0..3 are
        // converted and row 4 is not written.
        const uint8_t *uPlane = in + columns * size_t(height);
        const uint8_t *vPlane = uPlane + pairs * chromaRows;
        for (size_t row = 0; row < 2 * chromaRows; ++row) {
            // Luma rows 2r and 2r + 1 both read chroma row r.
            const size_t chroma = (row / 2) * pairs;
            kernels.yuvToRgb({source, in + row * columns, uPlane + chroma, vPlane + chroma}, layout,
                             out + row * outPitch, pairs);
        }
        return 0;
    }
    // Packed rows hold 4 bytes per pair, so each row spans 2 * columns bytes.
    for (size_t row = 0; row < size_t(height); ++row)
        kernels.yuvToRgb({source, in + row * 2 * columns}, layout, out + row * outPitch, pairs);
    return 0;
}

// The w x h pixels as one sequence of pairs; an odd count's last pixel is not written.
int RgbToYuv422(const Kernels &kernels, RgbSource source, const uint8_t *in, int width, int height, uint8_t *out) {
    // A zero or negative dimension gives count 0, which returns success.
    const size_t count = width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
    if (count < 2) return 0;
    if (!in || !out) return -1;
    // Output planes: Y holds count bytes, then U and V hold count / 2 each. For 3 x 3: 4 pairs, U
    // at 9, V at 13, and pixel 9 is not written.
    kernels.rgbToYuv422(in, source, {out, out + count, out + count + count / 2}, count / 2);
    return 0;
}

}  // namespace

std::vector<Path> PathsThisProcessorRuns() {
    std::vector<Path> paths;
    for (Path path : {Path::Plain, Path::Avx2, Path::Avx512})
        if (Runs(path)) paths.push_back(path);
    return paths;
}

const char *PathName(Path path) {
    switch (path) {
    case Path::Plain: return "plain";
    case Path::Avx2: return "avx2";
    case Path::Avx512: return "avx512";
    }
    return "?";
}

int ConvertOn(Path path, int sourceFormat, const void *source, int width, int height, int destinationFormat,
              void *destination) {
    const Kernels &kernels = KernelsOf(path);
    const auto *in = static_cast<const uint8_t *>(source);
    auto *out = static_cast<uint8_t *>(destination);
    const auto yuv = YuvSourceLayout(sourceFormat);
    const auto rgb = RgbDestinationLayout(destinationFormat);
    // A YUV-to-RGB pair is tried first; only RGB24 or RGB32 sources go to planar 4:2:2.
    if (yuv && rgb) return YuvToRgb(kernels, *yuv, in, width, height, *rgb, out);
    const auto rgbSource = RgbSourceLayout(sourceFormat);
    if (rgbSource && destinationFormat == KV_FORMAT_YUV422_PLANAR)
        return RgbToYuv422(kernels, *rgbSource, in, width, height, out);
    // Any other format pair is refused.
    return -1;
}

int Convert(int sourceFormat, const void *source, int width, int height, int destinationFormat, void *destination) {
    // The list is never empty because Plain is always in it, and it runs slowest first, so back()
    // is the fastest path. The static is set once, on the first call.
    static const Path fastest = PathsThisProcessorRuns().back();
    return ConvertOn(fastest, sourceFormat, source, width, height, destinationFormat, destination);
}

}  // namespace korvo::colour
