/*
 * Turns the command line into an InputChoice: a source configuration plus the channel, connector
 * and picture size to capture with. ReadInputChoice accepts at most one of --camera, --config and
 * --input, in that order of precedence. The chosen path looks up the configuration record, and
 * ChooseRecord checks --connector against that path's connector limit. --channel is checked last,
 * against the model's channel count. Each failure prints its reason on standard error and yields
 * nothing. DescribeConfig renders a record either as a named analog kind or as its raw fields.
 */
#include "inputs.h"

#include "config_file.h"
#include "text.h"

#include <cstdio>
#include <cstring>

namespace kvcapture {
namespace {

// The most connectors any board has.
constexpr int kMaxConnectors = 9;

// Signal kinds as source configurations give them (videoType).
enum VideoType { kComposite = 0, kSVideo = 1, kRgb = 2, kYPbPr = 3, kRs170 = 4 };

// Pointers to identifiers the library defines; DigitalConfigs hands out a span over all ten
// entries, in this order.
const GUID *const kDigitalConfigs[] = {
    &KV_SOURCE_CONFIG_DIGITAL_YPBPR_720X480,
    &KV_SOURCE_CONFIG_DIGITAL_YPBPR_720X576,
    &KV_SOURCE_CONFIG_DIGITAL_YPBPR_1280X720,
    &KV_SOURCE_CONFIG_DIGITAL_YPBPR_1920X1080,
    &KV_SOURCE_CONFIG_DIGITAL_YPBPR,
    &KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2,
    &KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2_FLAGS40,
    &KV_SOURCE_CONFIG_DIGITAL_RGB,
    &KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2_STANDARD5,
    &KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2_STANDARD5_10BIT,
};

// The kind a record stands for, when it is one of the named ones.
const char *KindName(const KvSourceConfig &config) {
    // RGB and YPbPr take the plain name with sync on green and a "+s" suffix otherwise; any other
    // videoType gets nullptr, which sends DescribeConfig to its raw form.
    switch (config.videoType) {
    case kComposite: return "composite";
    case kSVideo: return "svideo";
    case kRgb: return config.syncOnGreen ? "rgb" : "rgb+s";
    case kYPbPr: return config.syncOnGreen ? "ypbpr" : "ypbpr+s";
    case kRs170: return "rs170";
    default: return nullptr;
    }
}

// Compares the characters of the names, so a kind matches whatever pointer holds the same text.
bool IsNamed(const InputKind &kind, const char *name) { return !std::strcmp(kind.name, name); }

// A configuration on --connector N, from 0 to connectors - 1 (default 0).
std::optional<InputChoice> ChooseRecord(const Options &options, const GUID &config, const KvSourceConfig &record,
                                        int connectors) {
    // Stays 0 when --connector is absent; otherwise it must lie in 0..connectors-1, so an Alder
    // S-Video input with 6 connectors accepts 0 to 5.
    long long connector = 0;
    if (!options.ReadNumber("--connector", 0, connectors - 1, connector)) return std::nullopt;
    // The channel is left 0 here; ReadInputChoice sets it once the input is settled.
    return InputChoice{config, 0, int(connector), record.width, record.height};
}

// An identifier given directly is not checked against the board's wiring, so any connector from 0
// to kMaxConnectors - 1 (0..8) passes.
std::optional<InputChoice> ChooseConfig(const Options &options) {
    const std::string &text = options.Value("--config");
    auto config = ParseGuid(text);
    KvSourceConfig record{};
    // An identifier that fails to parse and one the library does not know get the same message.
    if (!config || kvGetSourceConfiguration(&*config, &record) != 0) {
        std::fprintf(stderr, "kvcapture: no source configuration '%s' (see kvcapture configs)\n", text.c_str());
        return std::nullopt;
    }
    return ChooseRecord(options, *config, record, kMaxConnectors);
}

// Without --file the name is empty; when the file does not open, nothing is returned here and no
// message is printed.
std::optional<InputChoice> ChooseCamera(const Options &options) {
    ConfigFile file(options.ValueOr("--file", ""));
    if (!file.IsOpen()) return std::nullopt;
    const std::string &name = options.Value("--camera");
    auto stored = file.FindCamera(name);
    KvSourceConfig record{};
    GUID copy{};
    // The stored configuration goes with the file; a copy of it outlives the file.
    if (!stored || kvGetSourceConfiguration(&*stored, &record) != 0 ||
        kvCreateSourceConfiguration(&record, &copy) != 0) {
        std::fprintf(stderr, "kvcapture: no camera configuration '%s'\n", name.c_str());
        return std::nullopt;
    }
    // Returns the copy, not the stored identifier, so the choice stays usable after the file
    // closes.
    return ChooseRecord(options, copy, record, kMaxConnectors);
}

std::optional<InputChoice> ChooseCurrent(const Options &options) {
    // When --connector is absent the value stays -1, and that is what goes into the choice.
    long long connector = -1;  // the board's own
    if (!options.ReadNumber("--connector", 0, kMaxConnectors - 1, connector)) return std::nullopt;
    // Width and height keep their 0, which the header defines as the board deciding the size.
    InputChoice choice;
    choice.config = KVSOURCECONFIG_CURRENT;
    choice.connector = int(connector);
    return choice;
}

std::optional<InputChoice> ChooseNamedInput(const Options &options, const BoardChoice &board, uint32_t variant) {
    // Analog models default to composite, others to the board's current configuration.
    const std::string name = options.ValueOr("--input", board.model->analog ? "composite" : "current");
    if (name == "current") return ChooseCurrent(options);
    const InputKind *kind = FindInputKind(name);
    if (!kind) {
        std::fprintf(stderr,
                     "kvcapture: no input named '%s' (composite, svideo, rgb, ypbpr, rs170, rgb+s, ypbpr+s, current)\n",
                     name.c_str());
        return std::nullopt;
    }
    // Checked before the configuration is built, so an input the board lacks is refused without
    // making anything.
    int connectors = ConnectorCount(*board.model, variant, *kind);
    if (connectors == 0) {
        std::fprintf(stderr, "kvcapture: a %s board of variant %u has no %s input (see kvcapture inputs)\n",
                     board.model->name, variant, kind->name);
        return std::nullopt;
    }
    // Reads --standard and --square; on failure ReadKindConfig has already printed the reason.
    auto config = ReadKindConfig(options, *kind);
    if (!config) return std::nullopt;
    KvSourceConfig record{};
    kvGetSourceConfiguration(&*config, &record);  // built in or just made, so there
    return ChooseRecord(options, *config, record, connectors);
}

}  // namespace

// The span covers the whole array, so its size follows the table.
std::span<const GUID *const> DigitalConfigs() { return kDigitalConfigs; }

std::optional<GUID> ReadKindConfig(const Options &options, const InputKind &kind) {
    // Any value other than exactly "ntsc" or "pal" is refused, including a different letter case.
    const std::string standard = options.ValueOr("--standard", "ntsc");
    if (standard != "ntsc" && standard != "pal") {
        std::fprintf(stderr, "kvcapture: no standard '%s' (ntsc, pal)\n", standard.c_str());
        return std::nullopt;
    }
    // Passes two flags: PAL versus NTSC, and whether --square is present.
    if (auto config = KindConfig(kind, standard == "pal", options.Has("--square"))) return config;
    std::fprintf(stderr, "kvcapture: the library cannot make a %s configuration\n", kind.name);
    return std::nullopt;
}

// RS-170 counts as composite, except on variant 3. Worked values: Cedar takes composite or rs170
// on 1 connector and nothing else. An Alder of a variant other than 3 gives 9 for composite or
// rs170, 6 for svideo and 3 for any other kind. Every other model gives 0.
int ConnectorCount(const Model &model, uint32_t variant, const InputKind &kind) {
    bool composite = IsNamed(kind, "composite") || IsNamed(kind, "rs170");
    if (model.type == &KVDEVICE_CEDAR) return composite ? 1 : 0;
    if (model.type != &KVDEVICE_ALDER) return 0;
    // Variant 3 boards wire three composite connectors and one S-Video connector only.
    if (variant == 3) return IsNamed(kind, "composite") ? 3 : IsNamed(kind, "svideo") ? 1 : 0;
    return composite ? 9 : IsNamed(kind, "svideo") ? 6 : 3;
}

// Cedar accepts --channel 0..3 and every other model only 0.
int ChannelCount(const Model &model) { return model.type == &KVDEVICE_CEDAR ? 4 : 1; }

// The named form, such as "composite pal ccir 720x576", is used only when the kind is known,
// configType is 1 and the standard is 0 (ntsc) or 1 (pal). snprintf cuts text longer than 127
// characters.
std::string DescribeConfig(const KvSourceConfig &config) {
    char text[128];
    const char *kind = KindName(config);
    if (kind && config.configType == 1 && (config.videoStandard == 0 || config.videoStandard == 1)) {
        std::snprintf(text, sizeof text, "%s %s %s %dx%d", kind, config.videoStandard ? "pal" : "ntsc",
                      config.squarePixel ? "square" : "ccir", config.width, config.height);
        return text;
    }
    // The raw form ends in a space so that the size, or "size from the signal" when either
    // dimension is 0 or less, can be appended.
    std::snprintf(text, sizeof text, "digital type=%d standard=%u video=%d flags=0x%x ", config.configType,
                  config.videoStandard, config.videoType, config.Flags);
    if (config.width <= 0 || config.height <= 0) return text + std::string("size from the signal");
    return text + std::to_string(config.width) + "x" + std::to_string(config.height);
}

std::optional<InputChoice> ReadInputChoice(const Options &options, const BoardChoice &board, uint32_t variant) {
    // Each Has gives a bool that counts as 0 or 1, so two or more of these options present is
    // refused.
    if (options.Has("--input") + options.Has("--config") + options.Has("--camera") > 1) {
        std::fprintf(stderr, "kvcapture: give one of --input, --config and --camera\n");
        return std::nullopt;
    }
    // --camera wins over --config, and ChooseNamedInput runs when neither is given.
    auto choice = options.Has("--camera")   ? ChooseCamera(options)
                  : options.Has("--config") ? ChooseConfig(options)
                                            : ChooseNamedInput(options, board, variant);
    if (!choice) return std::nullopt;
    long long channel = 0;
    // The channel range depends on the model: 0..3 on Cedar and only 0 elsewhere.
    if (!options.ReadNumber("--channel", 0, ChannelCount(*board.model) - 1, channel)) return std::nullopt;
    choice->channel = int(channel);
    return choice;
}

}  // namespace kvcapture
