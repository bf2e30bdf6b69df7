// The pipes the DSP program runs between a source and its destinations. A pipe holds a
// surface slot. It is fed by an input, by another pipe's slot, or by its own slot: then it is
// a device source, which makes frames of its own while capture runs. The destinations whose
// source value is its slot take what comes out of it. Each pipe code does one kind of work;
// the parameters the host sends for a slot are kept whether or not a pipe is connected there,
// and are judged against the slot's code once both are known.
#pragma once

#include <korvo_wire/pipes.h>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

namespace korvo::emulator {

using PipePayload = std::array<uint8_t, wire::kPipePayloadMax>;

enum class PipeKind : uint8_t { kPassThrough, kBayer, kVideoOutput, kRegion };

// The kind of work a pipe code does; empty for a number no pipe has. Code 1 is a pipe too
// when it comes without a destination descriptor.
std::optional<PipeKind> PipeKindOf(uint32_t code);

// What a connected pipe does with each frame, its parameters resolved against the board.
struct PassThrough {};
using PipeWork = std::variant<PassThrough>;

// A slot as `ctl pipes` shows it: code 0 and source 0 while it has parameters but no
// connection; a payload of zeros while it is a pipe without parameters.
struct PipeView {
    uint32_t slot;
    uint32_t code;
    uint32_t source;
    PipePayload payload;
};

}  // namespace korvo::emulator
