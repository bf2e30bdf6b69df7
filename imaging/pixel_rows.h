// Reading a frame's rows in the forms the writers store.
#pragma once

#include "image_writers.h"

#include <cstdint>

namespace korvo::imaging {

int BytesPerPixel(PixelLayout layout);

// Bits per sample of a grey layout; 0 for the colour ones.
int GreyBits(PixelLayout layout);

// Row `y` of the frame, 0 being the top row.
inline const std::uint8_t *Row(const FrameView &frame, int y) { return frame.pixels + y * frame.stride; }

// Row `y` as red, green, blue bytes: `out` takes width x 3 bytes.
void RowToRgb(const FrameView &frame, int y, std::uint8_t *out);

// Row `y` as one byte per pixel: the grey level of grey pixels, the first byte (blue)
// of colour ones. `out` takes width bytes.
void RowToGray(const FrameView &frame, int y, std::uint8_t *out);

}  // namespace korvo::imaging
