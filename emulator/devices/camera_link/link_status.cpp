/*
 * Reports the link as always locked with valid frames, lines and data. Only the register's tap,
 * bit-width and colour bits depend on the camera's mode, read as 8-bit when the code names none.
 */
#include "devices/camera_link/link_status.h"

#include "devices/camera_link/link_modes.h"

namespace korvo::emulator {

namespace {

constexpr uint32_t kRegisterLocked = 0x100, kRegisterTwoTaps = 0x200, kRegisterTenBits = 0x400, kRegisterRgb = 0x800;

}  // namespace

std::array<uint32_t, 4> LinkStatusWords(const CameraSettings &camera) {
    // The mode word is the camera's code as set, not the substituted mode.
    return {kLinkClockLocked | kLinkFrameValid | kLinkLineValid | kLinkDataValid, static_cast<uint32_t>(camera.mode),
            camera.width, camera.height};
}

uint32_t LinkRegisterBits(const CameraSettings &camera) {
    LinkMode mode = LinkModeOr8Bit(camera.mode);
    return kRegisterLocked | (mode.taps == 2 ? kRegisterTwoTaps : 0) | (mode.bits == 10 ? kRegisterTenBits : 0) |
           (mode.rgb ? kRegisterRgb : 0);
}

}  // namespace korvo::emulator
