// The pipes the DSP program runs between a source and its destinations. A pipe holds a
// surface slot. It is fed by an input, by another pipe's slot, or by its own slot: then it is
// a device source, which makes frames of its own while capture runs. The destinations whose
// source value is its slot take what comes out of it. Each pipe code does one kind of work;
// the parameters the host sends for a slot are kept whether or not a pipe is connected there,
// and are judged against the slot's code once both are known.
#pragma once

#include "bus/host_memory.h"

#include <korvo_wire/pipes.h>
#include <korvo_wire/surfaces.h>

#include <pattern.h>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace korvo::emulator {

using PipePayload = std::array<uint8_t, wire::kPipePayloadMax>;

enum class PipeKind : uint8_t { kPassThrough, kBayer, kVideoOutput, kRegion };

// The kind of work a pipe code does; empty for a number no pipe has. Code 1 is a pipe too
// when it comes without a destination descriptor.
std::optional<PipeKind> PipeKindOf(uint32_t code);

// What a connected pipe does with each frame, its parameters resolved against the board.
// - Pass-through: the frame goes on as it came.
struct PassThrough {};
// - Bayer: the frame is a mosaic of one colour a pixel; each destination gets it in colour.
struct BayerWork {
    pattern::Sensor::Sampling mosaic;  // one of the four Bayer samplings
};
// - Region: a device source; each frame is a rectangle of a planar 4:2:2 image in device memory.
struct RegionPlane {
    uint32_t width = 0, height = 0, pitch = 0;
    std::vector<HostSegment> memory;  // the rectangle's rows, from its first sample on
};
struct RegionWork {
    std::array<RegionPlane, 3> planes;  // Y, U, V; the chroma planes half as wide
};
// - Video output: each frame also goes into a display destination, a surface of its own.
struct VideoOutputWork {
    uint32_t slot;                    // the output surface's
    wire::DestDescriptor descriptor;  // the layout the payload names
    HostTarget target;
};
using PipeWork = std::variant<PassThrough, BayerWork, RegionWork, VideoOutputWork>;

// A slot as `ctl pipes` shows it: code 0 and source 0 while it has parameters but no
// connection; a payload of zeros while it is a pipe without parameters.
struct PipeView {
    uint32_t slot;
    uint32_t code;
    uint32_t source;
    PipePayload payload;
};

}  // namespace korvo::emulator
