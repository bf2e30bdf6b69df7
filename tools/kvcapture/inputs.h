// The input a command names: an analog input by name (composite, svideo, rgb, ypbpr, rs170,
// rgb+s, ypbpr+s: board_names.h) in a standard, a source configuration or a stored camera;
// and which connectors and channels each board takes.
#pragma once

#include "board_names.h"
#include "boards.h"
#include "options.h"

#include <korvo/korvo.h>

#include <optional>
#include <span>
#include <string>

namespace kvcapture {

// The built-in configurations of digital sources (Camera Link, HD, SDI), which captures
// choose by identifier.
std::span<const GUID *const> DigitalConfigs();

// The source configuration of an input kind in the standard --standard ntsc|pal (default
// ntsc) and the sampling --square chooses. A kind with separate sync gets a configuration
// of its own, made now, which lasts as long as this process. Says why on standard error
// when there is none.
std::optional<GUID> ReadKindConfig(const Options &options, const InputKind &kind);

// Connectors (0 .. n-1) a board of this model and variant takes the kind on; 0 for none.
int ConnectorCount(const Model &model, uint32_t variant, const InputKind &kind);
// Channels captured at once (the source number of an input selection).
int ChannelCount(const Model &model);

// "composite ntsc ccir 720x480", or the raw values when the record is none of the above.
std::string DescribeConfig(const KvSourceConfig &config);

// What a capture selects: a source configuration on one channel and connector, and the
// picture size it gives (0 when the board decides).
struct InputChoice {
    GUID config{};
    int channel = 0;
    int connector = 0;
    int width = 0;
    int height = 0;
};

// From --input, --standard, --square, --connector, --channel, --config and --camera,
// checked against the board. Says why on standard error when the choice is bad.
std::optional<InputChoice> ReadInputChoice(const Options &options, const BoardChoice &board, uint32_t variant);

}  // namespace kvcapture
