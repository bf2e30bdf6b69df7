/*
 * Turns a pipe's raw payload into the work this board does for it, or into the reason it cannot.
 * PreparePipe picks a helper by pipe kind; each helper copies the payload into its own record
 * type, checks its fields, and finds the memory the payload names: region planes through the
 * host's bus memory, a display destination through DestinationMemory with the memory objects. A
 * PreparedPipe carries either work with an empty refusal, or no work with a reason. A pass-through
 * kind, a Bayer pattern of 0 and a video destination of 0 all give PassThrough work.
 */
#include "dsp/pipe_setup.h"

#include "base/hex.h"
#include "dsp/destination_memory.h"
#include "video/video.h"

#include <korvo_wire/surfaces.h>

#include <cstring>

namespace korvo::emulator {

using namespace wire;

namespace {

// Copies the record out of the payload's first bytes with memcpy rather than casting the payload's
// storage; the static_assert keeps the copy from reading past the payload.
template <class Payload>
Payload As(const PipePayload &payload) {
    static_assert(sizeof(Payload) <= sizeof(PipePayload));
    Payload record;
    std::memcpy(&record, payload.data(), sizeof record);
    return record;
}

// A refusal is empty work plus its reason, which callers report.
PreparedPipe Refused(std::string reason) { return {std::nullopt, std::move(reason)}; }

PreparedPipe Bayer(const PipePayload &payload) {
    auto bayer = As<BayerPipePayload>(payload);
    if (bayer.pattern == 0) return {PassThrough{}, {}};
    if (bayer.pattern > kBayerBGGR)
        return Refused("Bayer pattern " + std::to_string(bayer.pattern) + " is not one of 1 to 4");
    auto first = static_cast<uint32_t>(pattern::Sensor::Sampling::kBayerRg);
    // Maps the pattern onto the sampling enum by its offset from kBayerRGGB, so kBayerRGGB gives
    // kBayerRg and each later pattern the next enumerator; this holds only while the two orders
    // match.
    return {BayerWork{static_cast<pattern::Sensor::Sampling>(first + bayer.pattern - kBayerRGGB)}, {}};
}

PreparedPipe Region(const PipePayload &payload, const HostMemory &host) {
    auto region = As<RegionPipePayload>(payload);
    if (region.planes != 3) return Refused("a region of " + std::to_string(region.planes) + " planes, not 3");
    RegionWork work;
    for (uint32_t index = 0; index < 3; ++index) {
        RegionPlane &plane = work.planes[index];
        plane = {region.width[index], region.height[index], region.pitch[index], {}};
        std::string name = "region plane " + std::to_string(index);
        // A zero-sized chroma plane is skipped with no memory resolved, but an empty luma plane
        // (index 0) refuses the whole region.
        if (plane.width == 0 || plane.height == 0) {
            if (index == 0) return Refused(name + " is empty");
            continue;  // a chroma plane of a one-pixel-wide region has no samples
        }
        if (plane.width > uint32_t{Video::kMostSide} || plane.height > uint32_t{Video::kMostSide})
            return Refused(name + " is larger than " + std::to_string(Video::kMostSide) + " a side");
        // A pitch below the width would make each row overlap the next.
        if (plane.pitch < plane.width)
            return Refused(name + "'s pitch " + std::to_string(plane.pitch) + " is less than its width " +
                           std::to_string(plane.width));
        // The last row needs only its width, not a full pitch: width 640, height 480, pitch 768
        // gives 768 * 479 + 640 = 368512 bytes; 64-bit arithmetic keeps the product from wrapping.
        uint64_t extent = uint64_t{plane.pitch} * (plane.height - 1) + plane.width;
        // The extent is bounded before it is narrowed to 32 bits; Resolve fills plane.memory with
        // where the plane lies, and a failure refuses the pipe.
        if (extent > UINT32_MAX ||
            !host.Resolve(region.address[index], static_cast<uint32_t>(extent), plane.memory, BusReach::kDeviceMemory))
            return Refused(name + " (" + std::to_string(extent) + " bytes from bus " + Hex(region.address[index], 8) +
                           ") leaves device memory");
    }
    return {std::move(work), {}};
}

PreparedPipe VideoOutput(uint32_t slot, const PipePayload &payload, const HostMemory &host,
                         const MemoryObjects &objects, uint32_t mostFrameBytes) {
    auto output = As<VideoOutputPipePayload>(payload);
    if (output.destination == 0) return {PassThrough{}, {}};  // no display destination: frames only pass on
    // The output slot must be a real slot and not the pipe's own.
    if (output.outputSlot >= kSurfaceSlots || output.outputSlot == slot)
        return Refused("output slot " + std::to_string(output.outputSlot) + " for the pipe in slot " +
                       std::to_string(slot));
    // Only a format that FormatOf returns unchanged is accepted, and a byte stream is refused.
    if (pattern::FormatOf(output.format) != output.format || output.format == kFormatByteStream)
        return Refused("video output format " + Hex(output.format, 3) + " is not one the board writes");
    if (output.memoryKind != kMemoryPageable && output.memoryKind != kMemoryContiguous)
        return Refused("video output memory kind " + std::to_string(output.memoryKind));

    // DestinationMemory is given a one-buffer descriptor built from the payload, the same shape it
    // takes for other destinations.
    DestDescriptor descriptor{};
    descriptor.formatCode = output.format;
    descriptor.bitsPerPixel = pattern::BitsPerPixel(output.format);
    descriptor.memoryKind = output.memoryKind;
    descriptor.bufferCount = 1;
    BufferRecord &image = descriptor.buffers[0];
    image.bits = descriptor.bitsPerPixel;
    image.width = output.width ? static_cast<int32_t>(output.width) : -1;  // -1: the frame's own
    image.height = output.height ? static_cast<int32_t>(output.height) : -1;
    // A pitch of 0 is derived from the width with bits rounded up to whole bytes: width 720 at 12
    // bits gives 720 * 2 = 1440.
    image.pitch = output.pitch ? output.pitch : output.width * ((descriptor.bitsPerPixel + 7) / 8);
    image.physAddress = output.destination;
    std::optional<HostTarget> target = DestinationMemory(descriptor, host, objects, mostFrameBytes);
    // With no height the needed size is 0, so any destination the board reaches passes; the 64-bit
    // product cannot wrap.
    uint64_t needed = output.height ? uint64_t{image.pitch} * output.height : 0;
    if (!target || target->capacity < needed)
        return Refused("the display destination at bus " + Hex(output.destination, 8) +
                       (output.memoryKind == kMemoryPageable ? " (a page table)" : " (contiguous)") +
                       " is not memory the board reaches for " + std::to_string(needed) + " bytes");
    return {VideoOutputWork{output.outputSlot, descriptor, std::move(*target)}, {}};
}

}  // namespace

// Kinds with no case of their own, kPassThrough among them, fall out of the switch to PassThrough
// work.
PreparedPipe PreparePipe(PipeKind kind, uint32_t slot, const PipePayload &payload, const HostMemory &host,
                         const MemoryObjects &objects, uint32_t mostFrameBytes) {
    switch (kind) {
    case PipeKind::kBayer: return Bayer(payload);
    case PipeKind::kRegion: return Region(payload, host);
    case PipeKind::kVideoOutput: return VideoOutput(slot, payload, host, objects, mostFrameBytes);
    case PipeKind::kPassThrough: break;
    }
    return {PassThrough{}, {}};
}

}  // namespace korvo::emulator
