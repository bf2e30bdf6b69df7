// TIFF through libtiff: one strip-organised, LZW-compressed 8-bit RGB image.
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include <tiffio.h>

#include "output_file.h"
#include "pixel_rows.h"
#include "writers.h"

namespace korvo::imaging {
namespace {

// libtiff reports through handlers; the first error is the cause, the rest follow from it.
int KeepFirstError(TIFF *, void *userData, const char *module, const char *format, va_list args) {
    // userData is WriteTiff's message string, and only an empty one is filled. A text longer than
    // 512 bytes is cut short by vsnprintf rather than overflowing.
    auto &message = *static_cast<std::string *>(userData);
    if (message.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        message = text;
    }
    return 1;  // handled: the library's global handler stays quiet
}

// Warnings are dropped so that only errors reach the text reported to the caller.
int IgnoreWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// These deleters let unique_ptr free the options and close the file on every return path,
// including the bad_alloc throw.
struct OptionsFree {
    void operator()(TIFFOpenOptions *options) const { TIFFOpenOptionsFree(options); }
};
struct TiffClose {
    void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};

bool WriteImage(TIFF *tiff, const FrameView &frame) {
    // The && chain stops at the first tag libtiff rejects. Passing -1 to TIFFDefaultStripSize lets
    // libtiff choose the strip height.
    const bool tagged = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(frame.width)) &&
                        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(frame.height)) &&
                        TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
                        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3) &&
                        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
                        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
                        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, std::uint32_t(-1))) &&
                        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (!tagged) return false;
    // One buffer of width * 3 bytes is reused for every row, e.g. 2160 bytes for a 720-wide frame.
    std::vector<std::uint8_t> row(std::size_t(frame.width) * 3);
    for (int y = 0; y < frame.height; ++y) {
        RowToRgb(frame, y, row.data());
        if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0) return false;
    }
    // Writing the directory flushes the last strip and the tags, so its failure also fails the
    // save.
    return TIFFWriteDirectory(tiff);
}

}  // namespace

bool WriteTiff(const FrameView &frame, const std::filesystem::path &path, std::string &error) {
    std::string message;
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepFirstError, &message);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);

    std::unique_ptr<TIFF, TiffClose> tiff(TIFFOpenExt(path.c_str(), "w", options.get()));
    if (!tiff) {
        // An open failure that libtiff gave no message for still gets a generic reason.
        error = "TIFF: " + (message.empty() ? std::string("cannot create the file") : message);
        return false;
    }
    // Unless Keep is called, the file is removed when partial goes out of scope, so a failed write
    // leaves no half-written image.
    PartialFile partial(path, TIFFFileno(tiff.get()));
    if (!WriteImage(tiff.get(), frame)) {
        tiff.reset();  // close before the file is removed
        error = "TIFF: " + (message.empty() ? std::string("cannot write the file") : message);
        return false;
    }
    partial.Keep();
    return true;
}

}  // namespace korvo::imaging
