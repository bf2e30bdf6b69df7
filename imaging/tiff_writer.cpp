// TIFF through libtiff: one strip-organised, LZW-compressed 8-bit RGB image.
#include "output_file.h"
#include "pixel_rows.h"
#include "writers.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include <tiffio.h>

namespace korvo::imaging {
namespace {

// libtiff reports through handlers; the first error is the cause, the rest follow from it.
// The text goes into a fixed buffer: nothing may throw back through the C library.
using ErrorText = char[512];

// Only the first message is stored, since later ones follow from it. userData is the ErrorText
// buffer that WriteTiff registers, and vsnprintf truncates the text to its 512 bytes.
int KeepFirstError(TIFF *, void *userData, const char *, const char *format, va_list args) {
    char *text = static_cast<char *>(userData);
    if (!text[0]) std::vsnprintf(text, sizeof(ErrorText), format, args);
    return 1;  // handled: the library's global handler stays quiet
}

// Warnings are dropped; returning 1 keeps the library's global handler silent.
int IgnoreWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// Deleters that let unique_ptr free the options and close the TIFF on every return path, including
// a thrown bad_alloc.
struct OptionsFree {
    void operator()(TIFFOpenOptions *options) const { TIFFOpenOptionsFree(options); }
};
struct TiffClose {
    void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};

bool WriteImage(TIFF *tiff, const FrameView &frame) {
    const bool tagged = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(frame.width)) &&
                        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(frame.height)) &&
                        TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
                        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3) &&
                        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
                        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
                        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, std::uint32_t(-1))) &&
                        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // A refused tag stops the save before any scanline is written. The text, if any, comes from
    // KeepFirstError.
    if (!tagged) return false;
    std::vector<std::uint8_t> row(std::size_t(frame.width) * 3);
    for (int y = 0; y < frame.height; ++y) {
        RowToRgb(frame, y, row.data());
        // Rows go in from the top, in order, as ORIENTATION_TOPLEFT declares.
        if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0) return false;
    }
    // The directory write finishes the image; if it fails, the save fails.
    return TIFFWriteDirectory(tiff);
}

}  // namespace

bool WriteTiff(const FrameView &frame, const std::filesystem::path &path, std::string &error) {
    ErrorText message = "";
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    // A failed options allocation is thrown as bad_alloc, which SaveImage reports as "out of
    // memory".
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepFirstError, message);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);

    // Errors raised while opening already reach `message` through the options, so the failure text
    // below can quote them.
    std::unique_ptr<TIFF, TiffClose> tiff(TIFFOpenExt(path.c_str(), "w", options.get()));
    if (!tiff) {
        error = "TIFF: " + std::string(message[0] ? message : "cannot create the file");
        return false;
    }
    // The guard is built only once libtiff has the file open, from its descriptor. When WriteImage
    // fails, it removes the path as this function returns.
    PartialFile partial(path, TIFFFileno(tiff.get()));
    // `partial` is declared after `tiff` and so would be destroyed first. Without the reset below,
    // the file would be removed while libtiff still holds it open.
    if (!WriteImage(tiff.get(), frame)) {
        tiff.reset();  // close before the file is removed
        error = "TIFF: " + std::string(message[0] ? message : "cannot write the file");
        return false;
    }
    partial.Keep();
    return true;
}

}  // namespace korvo::imaging
