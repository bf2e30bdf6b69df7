/*
 * Holds kvcapture's fixed tables of board models and analog input kinds, each found by its exact
 * name through a linear search. Each kind maps NTSC or PAL and CCIR or square-pixel sampling to a
 * built-in source configuration. KindConfig returns that configuration as it is, except for
 * separate-sync kinds, where it creates a new configuration from it with sync on green turned off.
 */
#include "board_names.h"

namespace kvcapture {
namespace {

// The order here matters because List pairs each position with the library's enumeration order.
const Model kModels[] = {
    {"alder", &KVDEVICE_ALDER, true},
    {"birch", &KVDEVICE_BIRCH, false},
    {"cedar", &KVDEVICE_CEDAR, true},
    {"birchhd", &KVDEVICE_BIRCHHD, false},
};

const InputKind kKinds[] = {
    {"composite",
     {{&KV_SOURCE_CONFIG_COMPOSITE_NTSC, &KV_SOURCE_CONFIG_COMPOSITE_NTSC_SQUARE},
      {&KV_SOURCE_CONFIG_COMPOSITE_PAL, &KV_SOURCE_CONFIG_COMPOSITE_PAL_SQUARE}},
     false},
    {"svideo",
     {{&KV_SOURCE_CONFIG_SVIDEO_NTSC, &KV_SOURCE_CONFIG_SVIDEO_NTSC_SQUARE},
      {&KV_SOURCE_CONFIG_SVIDEO_PAL, &KV_SOURCE_CONFIG_SVIDEO_PAL_SQUARE}},
     false},
    {"rgb",
     {{&KV_SOURCE_CONFIG_RGB_NTSC, &KV_SOURCE_CONFIG_RGB_NTSC_SQUARE},
      {&KV_SOURCE_CONFIG_RGB_PAL, &KV_SOURCE_CONFIG_RGB_PAL_SQUARE}},
     false},
    {"ypbpr",
     {{&KV_SOURCE_CONFIG_YPBPR_NTSC, &KV_SOURCE_CONFIG_YPBPR_NTSC_SQUARE},
      {&KV_SOURCE_CONFIG_YPBPR_PAL, &KV_SOURCE_CONFIG_YPBPR_PAL_SQUARE}},
     false},
    {"rs170",
     {{&KV_SOURCE_CONFIG_RS170_NTSC, &KV_SOURCE_CONFIG_RS170_NTSC_SQUARE},
      {&KV_SOURCE_CONFIG_RS170_PAL, &KV_SOURCE_CONFIG_RS170_PAL_SQUARE}},
     false},
    {"rgb+s",
     {{&KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_NTSC, &KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_NTSC_SQUARE},
      {&KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_PAL, &KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_PAL_SQUARE}},
     false},
    {"ypbpr+s",
     {{&KV_SOURCE_CONFIG_YPBPR_NTSC, &KV_SOURCE_CONFIG_YPBPR_NTSC_SQUARE},
      {&KV_SOURCE_CONFIG_YPBPR_PAL, &KV_SOURCE_CONFIG_YPBPR_PAL_SQUARE}},
     true},
};

}  // namespace

std::span<const Model> Models() { return kModels; }

// The match is exact and case-sensitive, and an unknown name gives nullptr.
const Model *FindModel(const std::string &name) {
    for (const Model &model : kModels)
        if (name == model.name) return &model;
    return nullptr;
}

std::span<const InputKind> InputKinds() { return kKinds; }

const InputKind *FindInputKind(const std::string &name) {
    for (const InputKind &kind : kKinds)
        if (name == kind.name) return &kind;
    return nullptr;
}

std::optional<GUID> KindConfig(const InputKind &kind, bool pal, bool squarePixel) {
    // pal picks the row and squarePixel picks the column. For example, composite with pal=true and
    // squarePixel=false gives KV_SOURCE_CONFIG_COMPOSITE_PAL.
    const GUID builtin = *kind.configs[pal][squarePixel];
    if (!kind.derivedWithSeparateSync) return builtin;
    KvSourceConfig record{};
    GUID derived{};
    // If reading or creating the configuration fails, the result is nullopt. Every call for a
    // derived kind creates another configuration.
    if (kvGetSourceConfiguration(&builtin, &record) != 0) return std::nullopt;
    // Clearing sync on green is the only change from the built-in record, and it is what makes the
    // result a separate-sync configuration.
    record.syncOnGreen = 0;
    if (kvCreateSourceConfiguration(&record, &derived) != 0) return std::nullopt;
    return derived;
}

}  // namespace kvcapture
