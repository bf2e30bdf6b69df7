// Board models and analog inputs by the names users type ("alder", "composite", ...), and
// the built-in source configurations behind each input name. Shared by kvcapture and the
// GStreamer source, so that both take the same names for the same boards and inputs.
#pragma once

#include <korvo/korvo.h>

#include <optional>
#include <span>
#include <string>

namespace kvcapture {

struct Model {
    const char *name;
    const GUID *type;
    bool analog;  // takes the named analog inputs
};

// In the order the library enumerates the models.
std::span<const Model> Models();
const Model *FindModel(const std::string &name);

struct InputKind {
    const char *name;
    // Built-in configuration identifiers by [ntsc, pal][ccir, square pixel]; for a kind with
    // separate sync that has none of its own, those of the kind it is derived from.
    const GUID *configs[2][2];
    bool derivedWithSeparateSync;
};

std::span<const InputKind> InputKinds();
const InputKind *FindInputKind(const std::string &name);

// The source configuration of an input kind in a standard and sampling. A kind with separate
// sync gets a configuration of its own, made now, which lasts as long as this process;
// nothing when the library cannot make it.
std::optional<GUID> KindConfig(const InputKind &kind, bool pal, bool squarePixel);

}  // namespace kvcapture
