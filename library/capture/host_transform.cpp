/*
 * Turns a 32-bit image a quarter turn: each pixel is written to its turned place in `scratch`,
 * then the whole result is copied back over the image.
 */
#include "capture/host_transform.h"

#include <cstring>

namespace korvo {

bool RotatePixels(void *pixels, uint32_t columns, uint32_t rows, int32_t transform, std::vector<uint32_t> &scratch) {
    if (transform != kTransformRotate270 && transform != kTransformRotate90) return false;
    auto *image = static_cast<uint8_t *>(pixels);
    const size_t count = size_t(columns) * rows;
    if (scratch.size() < count) scratch.resize(count);
    // The turned image is `rows` pixels wide.
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < columns; ++x) {
            // With 3 columns and 2 rows, pixel x 0, y 0 lands at index 4 for Rotate270 (last line,
            // first pixel) and at index 1 for Rotate90.
            const size_t to = transform == kTransformRotate270 ? size_t(columns - 1 - x) * rows + y
                                                               : size_t(x) * rows + (rows - 1 - y);
            std::memcpy(&scratch[to], image + (size_t(y) * columns + x) * 4, 4);
        }
    }
    std::memcpy(image, scratch.data(), count * 4);
    return true;
}

}  // namespace korvo
