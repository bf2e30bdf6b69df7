// Finding the emulator's colour bars in a picture however it came (a surface's memory, a
// window's pixels): the eight bars side by side over the top of the picture, each sampled in
// its middle, each within a tolerance of its colour.
#pragma once

#include <pattern.h>

#include <cstdint>
#include <functional>
#include <string>

namespace korvo::test {

// The colour at (x, y) of whatever holds the picture.
using ColourAt = std::function<pattern::Rgb(int x, int y)>;

// Whether the picture that fills (left, top, width, height) shows the bars; `why` says
// which bar is off when not. With `barCount` below 8, only the first bars are looked for (a
// picture of part of the bars, stretched over the width).
bool ShowsBars(int left, int top, int width, int height, const ColourAt &colourAt, int tolerance,
               std::string *why = nullptr, int barCount = 8);

// Readers of a few pixel layouts: 32-bit B,G,R,x and 24-bit B,G,R (the RGB formats), and UYVY.
ColourAt Bgrx(const uint8_t *data, size_t pitch);
ColourAt Bgr(const uint8_t *data, size_t pitch);
ColourAt Uyvy(const uint8_t *data, size_t pitch);

}  // namespace korvo::test
