/*
 * Builds the description the pattern generator draws a frame from. Frame size, light and test
 * pattern come from the camera; sampling and the window's offsets come from the board's
 * configuration.
 */
#include "devices/camera_link/link_picture.h"

#include "devices/camera_link/link_modes.h"

#include <algorithm>

namespace korvo::emulator {

pattern::Sensor LinkPicture(const CameraSettings &camera, const wire::KvVideoConfig &config) {
    using enum pattern::Sensor::Sampling;
    LinkMode mode = LinkModeOr8Bit(config.cameraLinkMode);
    pattern::Sensor sensor;
    sensor.sampling = mode.rgb ? kColour : kMono;
    // Only one-sample modes take a mosaic, counted from kBayerRg: bayerMode 3 becomes kBayerRg +
    // 2.
    if (!mode.rgb && config.bayerMode >= 1 && config.bayerMode <= 4)
        sensor.sampling = static_cast<pattern::Sensor::Sampling>(static_cast<int32_t>(kBayerRg) + config.bayerMode - 1);
    sensor.sampleBits = mode.bits;
    sensor.light = camera.Light();
    sensor.testPattern = camera.testPattern;
    sensor.frameWidth = camera.width;
    sensor.frameHeight = camera.height;
    // A negative offset starts the window at 0.
    sensor.left = static_cast<uint32_t>(std::max(config.xOffset, 0));
    sensor.top = static_cast<uint32_t>(std::max(config.yOffset, 0));
    return sensor;
}

}  // namespace korvo::emulator
