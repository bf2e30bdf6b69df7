// The video configuration record the host sends with CMD_SET_INPUT, and the set-input
// block around it. Shared by the library and the emulated DSP program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvo::wire {

// The DSP reads these 132 bytes as they are.
struct KvVideoConfig {
    int32_t configType;  // 1 analog; other values digital (Camera Link, HD)
    int32_t width;       // -1: take from the signal
    int32_t height;      // -1: take from the signal
    int32_t xOffset;
    int32_t yOffset;
    int32_t cameraLinkMode;
    int32_t pixelClock;
    int32_t bayerMode;
    int32_t depthCode;
    uint16_t cameraControlDirection;
    uint16_t ignoreValidFlags;
    uint16_t cameraControlDefault;
    uint16_t squarePixel;
    uint16_t syncOnGreen;
    uint16_t reserved2E;
    int32_t videoStandard;
    int32_t videoType;
    int32_t reserved38;
    uint32_t Flags;
    uint16_t roiLeft;
    uint16_t roiTop;
    uint16_t roiRight;
    uint16_t roiBottom;
    int32_t lineTotal;
    uint8_t reserved4C[56];
};
static_assert(sizeof(KvVideoConfig) == 132);
static_assert(offsetof(KvVideoConfig, depthCode) == 0x20);
static_assert(offsetof(KvVideoConfig, cameraControlDirection) == 0x24);
static_assert(offsetof(KvVideoConfig, ignoreValidFlags) == 0x26);
static_assert(offsetof(KvVideoConfig, cameraControlDefault) == 0x28);
static_assert(offsetof(KvVideoConfig, squarePixel) == 0x2A);
static_assert(offsetof(KvVideoConfig, syncOnGreen) == 0x2C);
static_assert(offsetof(KvVideoConfig, videoStandard) == 0x30);
static_assert(offsetof(KvVideoConfig, videoType) == 0x34);
static_assert(offsetof(KvVideoConfig, Flags) == 0x3C);
static_assert(offsetof(KvVideoConfig, roiLeft) == 0x40);
static_assert(offsetof(KvVideoConfig, roiBottom) == 0x46);
static_assert(offsetof(KvVideoConfig, lineTotal) == 0x48);

// Video standards: 0 is 525-line (NTSC), 1 is 625-line (PAL); 2, 4 and 5 are digital and
// HD standards.
inline constexpr int32_t kStandard525 = 0;
inline constexpr int32_t kStandard625 = 1;

// CMD_SET_INPUT: {0, channel, decoder input code, the video configuration}.
struct SetInputBlock {
    uint32_t reserved;
    uint32_t channel;
    uint32_t inputCode;
    KvVideoConfig config;
};
static_assert(sizeof(SetInputBlock) == 144);

}  // namespace korvo::wire
