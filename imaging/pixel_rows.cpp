/*
 * Converts a frame one row at a time into the byte forms the writers store: one grey level per
 * pixel for 8-bit bitmaps, and red, green, blue triples for JPEG and TIFF. BytesPerPixel steps
 * through the source row, and GreyBits tells grey layouts from colour ones.
 */
#include "pixel_rows.h"

#include <algorithm>

namespace korvo::imaging {

int BytesPerPixel(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::Bgrx32: return 4;
    case PixelLayout::Bgr24: return 3;
    case PixelLayout::Gray8: return 1;
    case PixelLayout::Gray10:
    case PixelLayout::Gray12:
    case PixelLayout::Gray14:
    case PixelLayout::Gray16: return 2;
    }
    // Reached only for a value outside the listed layouts.
    return 0;
}

int GreyBits(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::Gray8: return 8;
    case PixelLayout::Gray10: return 10;
    case PixelLayout::Gray12: return 12;
    case PixelLayout::Gray14: return 14;
    case PixelLayout::Gray16: return 16;
    default: return 0;
    }
}

void RowToGray(const FrameView &frame, int y, std::uint8_t *out) {
    const std::uint8_t *in = Row(frame, y);
    const int step = BytesPerPixel(frame.layout);
    const int bits = GreyBits(frame.layout);
    for (int x = 0; x < frame.width; ++x, in += step) {
        if (bits > 8) {
            // Bits above the sample's width are noise; they must not wrap the level.
            const unsigned sample = in[0] | in[1] << 8;
            // The shift keeps the sample's top 8 bits: a 12-bit 0x0ABC gives 0xAB. A cell with
            // stray bits above bit 11, say 0xFABC, shifts to 0xFAB, which min clamps to 255 rather
            // than letting it wrap to 0xAB.
            out[x] = std::min(sample >> (bits - 8), 255u);
        } else {
            out[x] = in[0];
        }
    }
}

void RowToRgb(const FrameView &frame, int y, std::uint8_t *out) {
    if (GreyBits(frame.layout)) {
        // Levels into the last third, then spread from the front: no byte is
        // overwritten before it is read.
        std::uint8_t *levels = out + 2 * frame.width;
        RowToGray(frame, y, levels);
        // Pixel x writes bytes 3x to 3x+2 only after level x, at byte 2w+x, has been read. With
        // width 4, pixel 3 writes bytes 9 to 11, after levels 0 to 3 at bytes 8 to 11 are read.
        for (int x = 0; x < frame.width; ++x, out += 3) out[0] = out[1] = out[2] = levels[x];
        return;
    }
    const std::uint8_t *in = Row(frame, y);
    const int step = BytesPerPixel(frame.layout);
    // Colour layouts store blue first, so the bytes are reversed into red, green, blue. The step
    // skips the fourth byte of Bgrx32.
    for (int x = 0; x < frame.width; ++x, in += step, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

}  // namespace korvo::imaging
