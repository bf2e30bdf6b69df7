// The source configurations every process starts with.
#pragma once

#include "sources/video_config.h"

#include <span>

namespace korvo {

struct BuiltinSourceConfig {
    GUID id;
    KvVideoConfig video;
};

// 64 entries, in the order the store receives them.
std::span<const BuiltinSourceConfig> BuiltinSourceConfigs();

}  // namespace korvo
