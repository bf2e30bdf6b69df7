// What the board's Camera Link receiver reports of the camera's signal: the status words of
// CMD_CL_STATUS and the status bits of board register 1. Both come from the mode and size the
// camera sends now, whatever the board was told to expect.
#pragma once

#include "devices/camera_link/camera.h"

#include <array>
#include <cstdint>

namespace korvo::emulator {

// Signals the receiver sees: the pixel clock locked, frame, line and data valid.
inline constexpr uint32_t kLinkClockLocked = 0x1, kLinkFrameValid = 0x2, kLinkLineValid = 0x4, kLinkDataValid = 0x8;

// {signals seen, the camera's mode code, its frame width, its frame height}.
std::array<uint32_t, 4> LinkStatusWords(const CameraSettings &camera);

// Board register 1: bits 0-7 are the host's (camera control; bit 2 enables it); bits 8-15 are
// the receiver's and read-only: 8 clock locked, 9 two taps, 10 samples of 10 bits, 11 RGB.
inline constexpr uint32_t kLinkRegister = 1;
inline constexpr uint32_t kLinkRegisterHostBits = 0xFF;
uint32_t LinkRegisterBits(const CameraSettings &camera);

}  // namespace korvo::emulator
