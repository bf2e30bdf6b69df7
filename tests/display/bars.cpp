/*
 * Checks a picture for the bars by sampling one pixel per bar, a quarter of the way down and in
 * the middle of the bar's share of the width. Each channel is compared with pattern::kBars within
 * the tolerance, and the first bar that is off ends the search. The readers wrap a buffer and its
 * pitch in a ColourAt that indexes it directly.
 */
#include "bars.h"

#include <algorithm>
#include <cstdlib>

namespace korvo::test {

bool ShowsBars(int left, int top, int width, int height, const ColourAt &colourAt, int tolerance, std::string *why,
               int barCount) {
    const int y = top + height / 4;
    for (int bar = 0; bar < barCount; ++bar) {
        // For eight bars over width 640, bar 0 is sampled at left+40 and bar 7 at left+600.
        const int x = left + (2 * bar + 1) * width / (2 * barCount);
        const pattern::Rgb seen = colourAt(x, y), wanted = pattern::kBars[size_t(bar)];
        if (std::abs(seen.r - wanted.r) > tolerance || std::abs(seen.g - wanted.g) > tolerance ||
            std::abs(seen.b - wanted.b) > tolerance) {
            if (why)
                *why = "bar " + std::to_string(bar) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       std::to_string(seen.r) + "," + std::to_string(seen.g) + "," + std::to_string(seen.b);
            return false;
        }
    }
    return true;
}

ColourAt Bgrx(const uint8_t *data, size_t pitch) {
    return [=](int x, int y) {
        const uint8_t *p = data + size_t(y) * pitch + size_t(x) * 4;
        return pattern::Rgb{p[2], p[1], p[0]};
    };
}

ColourAt Bgr(const uint8_t *data, size_t pitch) {
    return [=](int x, int y) {
        const uint8_t *p = data + size_t(y) * pitch + size_t(x) * 3;
        return pattern::Rgb{p[2], p[1], p[0]};
    };
}

ColourAt Uyvy(const uint8_t *data, size_t pitch) {
    return [=](int x, int y) {
        // Two pixels share four bytes: x/2 picks the pair, x%2 picks the luma at byte 1 or 3, and
        // both pixels share the chroma at bytes 0 and 2. The fixed-point sums are scaled back by
        // >>8 and clamped to 0..255.
        const uint8_t *pair = data + size_t(y) * pitch + size_t(x / 2) * 4;
        const int c = 298 * (pair[x % 2 ? 3 : 1] - 16), d = pair[0] - 128, e = pair[2] - 128;
        auto clamp = [](int v) { return uint8_t(std::clamp(v >> 8, 0, 255)); };
        return pattern::Rgb{clamp(c + 409 * e + 128), clamp(c - 100 * d - 208 * e + 128), clamp(c + 516 * d + 128)};
    };
}

}  // namespace korvo::test
