/*
 * Looks up the 2 × 2 colour table once, then sums each pixel's clamped 3 × 3 neighbourhood by
 * colour in a single pass.
 */
#include "video/demosaic.h"

#include <algorithm>
#include <array>

namespace korvo::emulator {

void Demosaic(std::span<const uint8_t> mosaic, uint32_t width, uint32_t height, pattern::Sensor::Sampling sampling,
              std::vector<pattern::Rgb> &out) {
    out.resize(size_t{width} * height);
    // The colour of a pixel depends only on whether its column and line are even.
    uint32_t colourAt[2][2];
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x) colourAt[y][x] = pattern::BayerComponent(sampling, x, y);
    for (uint32_t y = 0; y < height; ++y) {
        // At an edge the neighbourhood stops at the picture: for y = 0, top is 0 and only two
        // lines are summed.
        uint32_t top = y > 0 ? y - 1 : y, bottom = std::min(y + 1, height - 1);
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t left = x > 0 ? x - 1 : x, right = std::min(x + 1, width - 1);
            std::array<uint32_t, 3> sum{}, count{};
            for (uint32_t ny = top; ny <= bottom; ++ny)
                for (uint32_t nx = left; nx <= right; ++nx) {
                    uint32_t colour = colourAt[ny % 2][nx % 2];
                    sum[colour] += mosaic[size_t{ny} * width + nx];
                    ++count[colour];
                }
            const uint32_t own = colourAt[y % 2][x % 2];
            std::array<uint8_t, 3> rgb{};
            // Rounded division: green samples 10 and 11 give (21 + 1) / 2 = 11. A colour with no
            // sample in reach, which can happen in a picture one pixel wide or high, comes out 0.
            for (uint32_t colour = 0; colour < 3; ++colour)
                rgb[colour] = colour == own ? mosaic[size_t{y} * width + x]
                              : count[colour] > 0
                                  ? static_cast<uint8_t>((sum[colour] + count[colour] / 2) / count[colour])
                                  : 0;
            out[size_t{y} * width + x] = {rgb[0], rgb[1], rgb[2]};
        }
    }
}

}  // namespace korvo::emulator
