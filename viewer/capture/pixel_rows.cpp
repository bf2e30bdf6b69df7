/*
 * Converts one row of a frame into packed bytes for the image writers. BytesPerPixel gives each
 * layout's step within a row. RowToRgb and RowToGray each walk width pixels starting at Row(frame,
 * y).
 */
#include "pixel_rows.h"

namespace korvo::imaging {

int BytesPerPixel(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::Bgrx32: return 4;
    case PixelLayout::Bgr24: return 3;
    case PixelLayout::Gray8: return 1;
    }
    return 0;
}

void RowToRgb(const FrameView &frame, int y, std::uint8_t *out) {
    const std::uint8_t *in = Row(frame, y);
    const int step = BytesPerPixel(frame.layout);
    for (int x = 0; x < frame.width; ++x, in += step, out += 3) {
        if (step == 1) {
            out[0] = out[1] = out[2] = in[0];
        } else {
            // The first three bytes are written in reverse order, so B,G,R becomes R,G,B. The step
            // passes over Bgrx32's fourth byte.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
}

void RowToGray(const FrameView &frame, int y, std::uint8_t *out) {
    const std::uint8_t *in = Row(frame, y);
    const int step = BytesPerPixel(frame.layout);
    for (int x = 0; x < frame.width; ++x, in += step) out[x] = in[0];
}

}  // namespace korvo::imaging
