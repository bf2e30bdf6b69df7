// The video configuration record that the board sends to the DSP with its set-input command,
// and its conversions from and to the public records.
#pragma once

#include <korvo/korvo.h>
#include <korvo_wire/video_config.h>

namespace korvo {

using wire::KvVideoConfig;

// The two records order their fields differently, so they are converted field by field.
KvVideoConfig VideoConfigFrom(const KvSourceConfig &source);
KvVideoConfig VideoConfigFrom(const KvSourceConfigEx &source);
KvSourceConfig SourceConfigFrom(const KvVideoConfig &video);

}  // namespace korvo
