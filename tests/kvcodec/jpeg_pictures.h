// JPEG pictures as the tests read them back: decoded with libjpeg to RGB, and compared with
// the colour bars of the emulator's test picture.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvo::test {

struct DecodedJpeg {
    int width = 0;
    int height = 0;
    int components = 0;        // in the file: 1 grey, 3 colour
    int lumaQuantiser = 0;     // the first entry of the luminance table (5 at quality 85)
    std::vector<uint8_t> rgb;  // R, G, B per pixel
};

// Nothing, with libjpeg's reason in `error`, for bytes that are no JPEG.
std::optional<DecodedJpeg> DecodeJpeg(std::span<const uint8_t> bytes, std::string &error);

// The bars of the test picture that the decoded picture does not show, each as
// "bar N: R,G,B instead of R,G,B" (empty when all eight are there). Each bar is read at its
// middle, a quarter of the way down; `grey`: the bars as a monochrome format carries them.
std::vector<std::string> MissingBars(const DecodedJpeg &picture, bool grey);

}  // namespace korvo::test
