// Pipes at the driver boundary: the pipe codes the DSP program runs (sent in CMD_SET_SURFACE's
// pipeCode), the CMD_SET_PIPE_PARAMS block, and the payloads whose layout the host converts
// before sending (the region pipe, the video-output pipe) or that the emulated DSP reads (the
// Bayer pipe). A pipe holds a surface slot; destinations connected to it name that slot as
// their source, and a device source names its own slot.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvo::wire {

inline constexpr uint32_t kPipeCode1 = 1;
inline constexpr uint32_t kPipeCode2 = 2;
inline constexpr uint32_t kPipeCode3 = 3;  // Alder and Cedar only
inline constexpr uint32_t kPipeCodeBayer = 4;
inline constexpr uint32_t kPipeCodeVideoOutput = 5;
inline constexpr uint32_t kPipeCode8 = 8;
inline constexpr uint32_t kPipeCode9 = 9;
inline constexpr uint32_t kPipeCodeRegion = 10;
inline constexpr uint32_t kPipeCode12 = 12;
inline constexpr uint32_t kPipeCode13 = 13;
inline constexpr uint32_t kPipeCode14 = 14;

inline constexpr uint32_t kPipePayloadMax = 192;

// CMD_SET_PIPE_PARAMS: the pipe's slot and its payload, zero-filled past what was given.
struct SetPipeParamsBlock {
    uint32_t slot;
    uint8_t payload[kPipePayloadMax];
};
static_assert(sizeof(SetPipeParamsBlock) == 196);

// The Bayer pipe's payload: which of the four 2x2 colour orders the camera's mosaic has.
struct BayerPipePayload {
    uint16_t pattern;  // 1 RGGB, 2 GRBG, 3 GBRG, 4 BGGR; 0 passes the frame through
};
inline constexpr uint16_t kBayerRGGB = 1;
inline constexpr uint16_t kBayerGRBG = 2;
inline constexpr uint16_t kBayerGBRG = 3;
inline constexpr uint16_t kBayerBGGR = 4;

// The region pipe's payload as the application gives it: a rectangle of a planar 4:2:2
// image (format 0x111 only) in a device memory block.
struct RegionPipeRequest {
    uint32_t format;       // must be 0x111
    uint16_t pitch;        // P: bytes per luma line
    uint16_t planeHeight;  // H: luma lines
    uint32_t memory;       // device memory handle
    uint32_t left, top, right, bottom;
};
static_assert(sizeof(RegionPipeRequest) == 28);
inline constexpr uint32_t kRegionPipeFormat = 0x111;

// ... and as the DSP receives it: the rectangle of each of the three planes with its bus address.
#pragma pack(push, 1)
struct RegionPipePayload {
    uint32_t planes;  // 3
    uint16_t left[3];
    uint16_t top[3];
    uint16_t height[3];
    uint16_t width[3];
    uint32_t pitch[3];
    uint32_t address[3];  // of the rectangle's first sample in each plane
};
#pragma pack(pop)
static_assert(sizeof(RegionPipePayload) == 52);
static_assert(offsetof(RegionPipePayload, pitch) == 28);
static_assert(offsetof(RegionPipePayload, address) == 40);

// The video-output pipe's payload: how the frames it shows are to be laid out in its display
// destination (the application knows the surface it made). Words 40 and 41 are the host's.
struct VideoOutputPipePayload {
    uint32_t format;      // a destination format code: 0x20 (BGRx), 0x18, 0x10F, 0x110, 0x208
    uint32_t width;       // pixels per line shown; 0: the frame's own
    uint32_t height;      // lines shown; 0: the frame's own
    uint32_t pitch;       // bytes per line; 0: width times the format's bytes per pixel
    uint32_t memoryKind;  // of the destination: 0 word 40 names a page table, 2 contiguous memory
    uint32_t unused[35];
    uint32_t destination;  // word 40: the display destination (a handle in, a bus address out)
    uint32_t outputSlot;   // word 41
    uint32_t tail[6];
};
static_assert(sizeof(VideoOutputPipePayload) == kPipePayloadMax);
static_assert(offsetof(VideoOutputPipePayload, destination) == 160);

// The video-output pipe's payload words the host rewrites: the display destination's handle
// becomes its bus address (record 0 physAddress), and the next word the pipe's output slot.
inline constexpr uint32_t kVideoOutputDestWord = 40;  // byte offset 160
inline constexpr uint32_t kVideoOutputSlotWord = 41;  // byte offset 164

}  // namespace korvo::wire
