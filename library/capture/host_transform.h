// Turning a 32-bit image on the host, after the board has written it: the board writes the
// sensor's orientation, the application wants it upright.
#pragma once

#include <cstdint>
#include <vector>

namespace korvo {

enum HostTransform : int32_t {
    kTransformNone = 0,
    kTransformRotate270 = 1,
    kTransformRotate90 = 2,
};

// Rotates `rows` lines of `columns` 32-bit pixels in place (any alignment); the result has `columns` lines of
// `rows` pixels. `scratch` is grown to the image's size and may be reused between frames.
// Any other transform value leaves the image alone and answers false.
bool RotatePixels(void *pixels, uint32_t columns, uint32_t rows, int32_t transform, std::vector<uint32_t> &scratch);

}  // namespace korvo
