/*
 * Reads --pipe and --pipe-param into a PipeChoice. kPipes maps each name to its identifier and
 * kind. Parameters are split on commas and applied one by one by Apply, which checks each key
 * against the kind. RegionInside later resolves the region's edges against the picture size.
 */
#include "pipe_choice.h"

#include <korvo_base/numbers.h>

#include <cstdio>
#include <sstream>

namespace kvcapture {
namespace {

struct NamedPipe {
    const char *name;
    const GUID *guid;
    PipeKind kind;
};

// Looked up by exact name; each entry's kind decides which parameters Apply accepts.
const NamedPipe kPipes[] = {
    {"jpeg", &KV_PIPE_JPEG, PipeKind::Jpeg},       {"code1", &KV_PIPE_CODE1, PipeKind::Board},
    {"code2", &KV_PIPE_CODE2, PipeKind::Board},    {"code3", &KV_PIPE_CODE3, PipeKind::Board},
    {"bayer", &KV_PIPE_BAYER, PipeKind::Board},    {"video-output", &KV_PIPE_VIDEO_OUTPUT, PipeKind::Board},
    {"code8", &KV_PIPE_CODE8, PipeKind::Board},    {"code9", &KV_PIPE_CODE9, PipeKind::Board},
    {"region", &KV_PIPE_REGION, PipeKind::Region}, {"code12", &KV_PIPE_CODE12, PipeKind::Board},
    {"code13", &KV_PIPE_CODE13, PipeKind::Board},  {"code14", &KV_PIPE_CODE14, PipeKind::Board},
};

// The Bayer pipe's colour orders, in the payload's numbering from 1.
const char *const kBayerPatterns[] = {"rggb", "grbg", "gbrg", "bggr"};

// The keys each kind takes, for messages.
const char *KeysOf(const PipeChoice &choice) {
    // Used only in the error message for a bad parameter.
    switch (choice.kind) {
    case PipeKind::Jpeg: return "quality=1..100";
    case PipeKind::Region: return "left=X, top=Y, right=X, bottom=Y";
    case PipeKind::Board: break;
    }
    return choice.name == "bayer" ? "pattern=rggb|grbg|gbrg|bggr, wordN=VALUE (N from 0 to 47)"
                                  : "wordN=VALUE (N from 0 to 47)";
}

// Accepts 0..max and narrows the result to 32 bits.
std::optional<uint32_t> Number(const std::string &text, uint32_t max) {
    auto number = korvo::base::ParseNumber(text, 0, max);
    return number ? std::optional<uint32_t>(uint32_t(*number)) : std::nullopt;
}

// Applies one KEY=VALUE; false when the pipe does not take it or the value is bad.
bool Apply(PipeChoice &choice, const std::string &key, const std::string &value) {
    // Quality must be 1..100; 0 is refused here even though the field's 0 means the plug-in
    // default.
    if (choice.kind == PipeKind::Jpeg && key == "quality") {
        auto quality = Number(value, 100);
        if (!quality || *quality == 0) return false;
        choice.quality = *quality;
        return true;
    }
    if (choice.kind == PipeKind::Region) {
        // Edges take 0..8192. Any key other than the four edge names fails, so the region kind
        // takes no other parameters.
        auto edge = Number(value, 8192);
        std::optional<uint32_t> *field = key == "left"     ? &choice.left
                                         : key == "top"    ? &choice.top
                                         : key == "right"  ? &choice.right
                                         : key == "bottom" ? &choice.bottom
                                                           : nullptr;
        if (!field || !edge) return false;
        *field = edge;
        return true;
    }
    if (choice.kind != PipeKind::Board) return false;
    // Sets word 0 to the pattern's position counted from 1, so gbrg gives 3. A later word0=... in
    // the same list overwrites it, because parameters apply in order.
    if (choice.name == "bayer" && key == "pattern") {
        for (uint32_t i = 0; i < std::size(kBayerPatterns); ++i) {
            if (value != kBayerPatterns[i]) continue;
            choice.words[0] = i + 1;
            return true;
        }
        return false;
    }
    if (!key.starts_with("word")) return false;
    // N runs from 0 to kPipePayloadWords - 1, so word5=16 stores 16 in words[5]. Values take the
    // whole 32-bit range.
    auto index = Number(key.substr(4), kPipePayloadWords - 1);
    auto word = Number(value, UINT32_MAX);
    if (!index || !word) return false;
    choice.words[*index] = *word;
    return true;
}

}  // namespace

std::string PipeNames() {
    std::string names;
    // Joined with ", " between names, in table order.
    for (const NamedPipe &pipe : kPipes) names += (names.empty() ? "" : ", ") + std::string(pipe.name);
    return names;
}

// With neither option, choice is left untouched and true is returned. On any error, choice is not
// assigned, because assignment happens only at the end.
bool ReadPipeChoice(const Options &options, std::optional<PipeChoice> &choice) {
    if (!options.Has("--pipe")) {
        if (!options.Has("--pipe-param")) return true;
        std::fprintf(stderr, "kvcapture: --pipe-param goes with --pipe\n");
        return false;
    }
    const std::string &name = options.Value("--pipe");
    const NamedPipe *named = nullptr;
    for (const NamedPipe &pipe : kPipes)
        if (name == pipe.name) named = &pipe;
    if (!named) {
        std::fprintf(stderr, "kvcapture: no pipe named '%s' (%s)\n", name.c_str(), PipeNames().c_str());
        return false;
    }
    PipeChoice chosen;
    chosen.name = named->name;
    chosen.kind = named->kind;
    chosen.guid = named->guid;
    // Without --pipe-param there are no parameters. An empty piece between two commas has no '='
    // and is refused.
    std::istringstream parameters(options.ValueOr("--pipe-param", ""));
    for (std::string parameter; std::getline(parameters, parameter, ',');) {
        const size_t equals = parameter.find('=');
        if (equals == std::string::npos || !Apply(chosen, parameter.substr(0, equals), parameter.substr(equals + 1))) {
            std::fprintf(stderr, "kvcapture: bad --pipe-param '%s' (the %s pipe takes %s)\n", parameter.c_str(),
                         chosen.name.c_str(), KeysOf(chosen));
            return false;
        }
    }
    choice = chosen;
    return true;
}

// Missing edges default to the picture's edges: in a 720-wide picture, left=100 alone spans
// columns 100..720. The region must be non-empty and end inside the picture.
std::optional<KvRect> RegionInside(const PipeChoice &choice, int width, int height) {
    const KvRect region{int32_t(choice.left.value_or(0)), int32_t(choice.top.value_or(0)),
                        int32_t(choice.right.value_or(uint32_t(width))),
                        int32_t(choice.bottom.value_or(uint32_t(height)))};
    if (region.left < region.right && region.top < region.bottom && region.right <= width && region.bottom <= height)
        return region;
    std::fprintf(stderr, "kvcapture: the region %d,%d-%d,%d does not lie inside the %dx%d picture\n", region.left,
                 region.top, region.right, region.bottom, width, height);
    return std::nullopt;
}

}  // namespace kvcapture
