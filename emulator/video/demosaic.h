// The Bayer pipe's demosaicing: a mosaic of one colour sample a pixel becomes a colour
// picture. Bilinear: each pixel keeps its own sample and takes each of the two colours it
// lacks as the rounded mean of that colour's samples among its eight neighbours (two or four,
// fewer at the picture's edges). A flat area of one colour comes out as that colour exactly.
#pragma once

#include <pattern.h>

#include <cstdint>
#include <span>
#include <vector>

namespace korvo::emulator {

// `mosaic` holds width × height 8-bit samples, line after line; `sampling` is one of the Bayer
// samplings and names the colour order from the first pixel on. `out` becomes width × height
// colours.
void Demosaic(std::span<const uint8_t> mosaic, uint32_t width, uint32_t height, pattern::Sensor::Sampling sampling,
              std::vector<pattern::Rgb> &out);

}  // namespace korvo::emulator
