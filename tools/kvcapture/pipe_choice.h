// The pipe `stream --pipe NAME` puts between the input and its destinations, as the command
// line asks for it: a board pipe by name, or the codec plug-in's JPEG encoder, with the
// values of `--pipe-param KEY=VALUE[,KEY=VALUE...]`.
#pragma once

#include "options.h"

#include <korvo/korvo.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kvcapture {

enum class PipeKind {
    Board,   // source -> pipe -> destinations, its payload as the words give it
    Region,  // copies a rectangle of a picture the input fills in device memory
    Jpeg,    // the codec plug-in's encoder: destinations get one JPEG per frame
};

inline constexpr size_t kPipePayloadWords = KV_PIPE_PAYLOAD_MAX / 4;

struct PipeChoice {
    std::string name;
    PipeKind kind = PipeKind::Board;
    const GUID *guid = nullptr;
    // A board pipe's payload: all 192 bytes, zero unless a parameter sets them.
    std::array<uint32_t, kPipePayloadWords> words{};
    uint32_t quality = 0;                              // jpeg; 0: the plug-in's default
    std::optional<uint32_t> left, top, right, bottom;  // region; none: that edge of the picture
};

// The pipe names, as the usage text and messages list them.
std::string PipeNames();

// Nothing in `choice` without --pipe. False (having said why) for an unknown name, a
// parameter the pipe does not take or a bad value.
bool ReadPipeChoice(const Options &options, std::optional<PipeChoice> &choice);

// The region pipe's rectangle inside a `width` x `height` picture; nothing (having said why)
// when it does not lie inside it or is empty.
std::optional<KvRect> RegionInside(const PipeChoice &choice, int width, int height);

}  // namespace kvcapture
