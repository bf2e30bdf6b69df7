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

const InputKind kKinds[] = {
    {"composite",
     {{"{1571D839-1B03-4318-95BF-0689651C087C}", "{9C4E38E8-FF64-4066-82D0-88709C0C6853}"},
      {"{17A7A32C-07AE-4182-8732-476D64490ACD}", "{7C89F367-79A8-4EAD-B9E5-5AA9608C6B8E}"}},
     false},
    {"svideo",
     {{"{5770A53C-FF7E-4D58-BB53-E7CA6DAD262D}", "{AB467567-92CB-470A-8197-208BF09EAAEC}"},
      {"{829627AB-D4B7-49E2-A39D-AACDED3348AC}", "{817130F2-E5DC-479E-8ADD-C156D1E95544}"}},
     false},
    {"rgb",
     {{"{5A8EE0E9-2667-4DC2-AEDC-63682BB12B91}", "{C390C9A9-9A3A-4651-A7EB-C7C8FF64FBE4}"},
      {"{110A2FE6-33D4-4B84-979E-A9F2139B3C25}", "{ABA5FB75-AA3A-44D7-A0AA-D4846D1591B7}"}},
     false},
    {"ypbpr",
     {{"{515F102B-113B-4443-8EA9-A884D5EE5A7B}", "{1D088D39-5EED-4295-9620-F8FFDC753475}"},
      {"{788B9729-0161-49CD-BACA-F6404D093F77}", "{F7F35E81-6ED1-4CB5-90D6-3DB2CAAF7EA6}"}},
     false},
    {"rs170",
     {{"{F4DAF767-7AE3-41AE-8496-276716FB9735}", "{ABF032DC-F212-465A-8D8A-A8A636202403}"},
      {"{C6328FB4-5EE7-42F6-B981-F38F3B78E5A0}", "{99C9A373-37CE-4F8D-A141-9E48B3EB897C}"}},
     false},
    {"rgb+s",
     {{"{8E90BD4D-768B-47BD-91BD-6DC833071E78}", "{661C6C24-889D-40DA-ABA9-E1527402F350}"},
      {"{D37AC35F-8E19-43E5-AB0D-8597AE2ABA69}", "{67DB0402-B658-4DFA-925D-36AB2E905677}"}},
     false},
    {"ypbpr+s",
     {{"{515F102B-113B-4443-8EA9-A884D5EE5A7B}", "{1D088D39-5EED-4295-9620-F8FFDC753475}"},
      {"{788B9729-0161-49CD-BACA-F6404D093F77}", "{F7F35E81-6ED1-4CB5-90D6-3DB2CAAF7EA6}"}},
     true},
};

const char *const kDigitalConfigs[] = {
    "{0E9724E3-2900-42A8-8B96-C648454104E6}", "{71536191-CCAE-4476-A367-59F6B19059F5}",
    "{3D463023-20A2-4192-BEF1-D01C21E00709}", "{8CA7A0B7-4FFB-43C3-85C0-2D74AF7E5F6F}",
    "{846397AB-0649-4601-89BE-D00814878D76}", "{C177C941-79CE-4714-842F-882524FFB4C8}",
    "{920F5889-9188-4F1F-BF3F-E7A2D7B185AD}", "{24E401D6-951D-41B2-A5AE-D3A14593FF69}",
    "{E56F3A21-A1AC-4884-B744-AD69E6667EBE}", "{BFBE7F7A-20B8-493E-80E6-527052C35F56}",
};

// The kind a record stands for, when it is one of the named ones.
const char *KindName(const KvSourceConfig &config) {
    switch (config.videoType) {
    case kComposite: return "composite";
    case kSVideo: return "svideo";
    case kRgb: return config.syncOnGreen ? "rgb" : "rgb+s";
    case kYPbPr: return config.syncOnGreen ? "ypbpr" : "ypbpr+s";
    case kRs170: return "rs170";
    default: return nullptr;
    }
}

bool IsNamed(const InputKind &kind, const char *name) { return !std::strcmp(kind.name, name); }

// A configuration on --connector N, from 0 to connectors - 1 (default 0).
std::optional<InputChoice> ChooseRecord(const Options &options, const GUID &config, const KvSourceConfig &record,
                                        int connectors) {
    long long connector = 0;
    if (!options.ReadNumber("--connector", 0, connectors - 1, connector)) return std::nullopt;
    return InputChoice{config, 0, int(connector), record.width, record.height};
}

std::optional<InputChoice> ChooseConfig(const Options &options) {
    const std::string &text = options.Value("--config");
    auto config = ParseGuid(text);
    KvSourceConfig record{};
    if (!config || kvGetSourceConfiguration(&*config, &record) != 0) {
        std::fprintf(stderr, "kvcapture: no source configuration '%s' (see kvcapture configs)\n", text.c_str());
        return std::nullopt;
    }
    return ChooseRecord(options, *config, record, kMaxConnectors);
}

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
    return ChooseRecord(options, copy, record, kMaxConnectors);
}

std::optional<InputChoice> ChooseCurrent(const Options &options) {
    long long connector = -1;  // the board's own
    if (!options.ReadNumber("--connector", 0, kMaxConnectors - 1, connector)) return std::nullopt;
    InputChoice choice;
    choice.config = KVSOURCECONFIG_CURRENT;
    choice.connector = int(connector);
    return choice;
}

std::optional<InputChoice> ChooseNamedInput(const Options &options, const BoardChoice &board, uint32_t variant) {
    const std::string name = options.ValueOr("--input", board.model->analog ? "composite" : "current");
    if (name == "current") return ChooseCurrent(options);
    const InputKind *kind = FindInputKind(name);
    if (!kind) {
        std::fprintf(stderr,
                     "kvcapture: no input named '%s' (composite, svideo, rgb, ypbpr, rs170, rgb+s, ypbpr+s, current)\n",
                     name.c_str());
        return std::nullopt;
    }
    int connectors = ConnectorCount(*board.model, variant, *kind);
    if (connectors == 0) {
        std::fprintf(stderr, "kvcapture: a %s board of variant %u has no %s input (see kvcapture inputs)\n",
                     board.model->name, variant, kind->name);
        return std::nullopt;
    }
    auto config = ReadKindConfig(options, *kind);
    if (!config) return std::nullopt;
    KvSourceConfig record{};
    kvGetSourceConfiguration(&*config, &record);  // built in or just made, so there
    return ChooseRecord(options, *config, record, connectors);
}

}  // namespace

std::span<const InputKind> InputKinds() { return kKinds; }

std::span<const char *const> DigitalConfigs() { return kDigitalConfigs; }

const InputKind *FindInputKind(const std::string &name) {
    for (const InputKind &kind : kKinds)
        if (name == kind.name) return &kind;
    return nullptr;
}

std::optional<GUID> ReadKindConfig(const Options &options, const InputKind &kind) {
    const std::string standard = options.ValueOr("--standard", "ntsc");
    if (standard != "ntsc" && standard != "pal") {
        std::fprintf(stderr, "kvcapture: no standard '%s' (ntsc, pal)\n", standard.c_str());
        return std::nullopt;
    }
    const GUID builtin = *ParseGuid(kind.configs[standard == "pal"][options.Has("--square")]);
    if (!kind.derivedWithSeparateSync) return builtin;
    KvSourceConfig record{};
    GUID derived{};
    if (kvGetSourceConfiguration(&builtin, &record) == 0) {
        record.syncOnGreen = 0;
        if (kvCreateSourceConfiguration(&record, &derived) == 0) return derived;
    }
    std::fprintf(stderr, "kvcapture: the library cannot make a %s configuration\n", kind.name);
    return std::nullopt;
}

int ConnectorCount(const Model &model, uint32_t variant, const InputKind &kind) {
    bool composite = IsNamed(kind, "composite") || IsNamed(kind, "rs170");
    if (model.type == &KVDEVICE_CEDAR) return composite ? 1 : 0;
    if (model.type != &KVDEVICE_ALDER) return 0;
    // Variant 3 boards wire three composite connectors and one S-Video connector only.
    if (variant == 3) return IsNamed(kind, "composite") ? 3 : IsNamed(kind, "svideo") ? 1 : 0;
    return composite ? 9 : IsNamed(kind, "svideo") ? 6 : 3;
}

int ChannelCount(const Model &model) { return model.type == &KVDEVICE_CEDAR ? 4 : 1; }

std::string DescribeConfig(const KvSourceConfig &config) {
    char text[128];
    const char *kind = KindName(config);
    if (kind && config.configType == 1 && (config.videoStandard == 0 || config.videoStandard == 1)) {
        std::snprintf(text, sizeof text, "%s %s %s %dx%d", kind, config.videoStandard ? "pal" : "ntsc",
                      config.squarePixel ? "square" : "ccir", config.width, config.height);
        return text;
    }
    std::snprintf(text, sizeof text, "digital type=%d standard=%u video=%d flags=0x%x ", config.configType,
                  config.videoStandard, config.videoType, config.Flags);
    if (config.width <= 0 || config.height <= 0) return text + std::string("size from the signal");
    return text + std::to_string(config.width) + "x" + std::to_string(config.height);
}

std::optional<InputChoice> ReadInputChoice(const Options &options, const BoardChoice &board, uint32_t variant) {
    if (options.Has("--input") + options.Has("--config") + options.Has("--camera") > 1) {
        std::fprintf(stderr, "kvcapture: give one of --input, --config and --camera\n");
        return std::nullopt;
    }
    auto choice = options.Has("--camera")   ? ChooseCamera(options)
                  : options.Has("--config") ? ChooseConfig(options)
                                            : ChooseNamedInput(options, board, variant);
    if (!choice) return std::nullopt;
    long long channel = 0;
    if (!options.ReadNumber("--channel", 0, ChannelCount(*board.model) - 1, channel)) return std::nullopt;
    choice->channel = int(channel);
    return choice;
}

}  // namespace kvcapture
