// How the camera's picture reaches the board: the frame the camera sends (its settings), read
// the way the board's video configuration says (the Camera Link mode's samples, the Bayer
// mosaic, the window at the configured offsets).
#pragma once

#include "devices/camera_link/camera.h"

#include <korvo_wire/video_config.h>

#include <pattern.h>

namespace korvo::emulator {

// bayerMode 1 to 4 names the mosaic by its first row: RG, GR, GB, BG; 0 and others, none.
pattern::Sensor LinkPicture(const CameraSettings &camera, const wire::KvVideoConfig &config);

}  // namespace korvo::emulator
