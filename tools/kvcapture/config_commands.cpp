// kvcapture configs, camera and setting: source configurations, the camera configurations
// stored in the configuration file, and its named settings.
#include "commands.h"
#include "config_file.h"
#include "inputs.h"
#include "text.h"

#include <korvo_base/guid_text.h>

#include <cstdio>

namespace kvcapture {
namespace {

// Looks the configuration up in the library. A GUID the library no longer knows, such as one a
// stored camera still names, gives placeholder text instead of an error, so a listing carries on.
std::string Describe(const GUID &config) {
    KvSourceConfig record{};
    if (kvGetSourceConfiguration(&config, &record) != 0) return "(no longer in the library)";
    return DescribeConfig(record);
}

void PrintBuiltin(const GUID &config) {
    // The "builtin " prefix and the "stored  " prefix in Configs are both eight characters long,
    // so the GUIDs on both kinds of line start in the same column.
    std::printf("builtin %s %s\n", korvo::base::GuidText(config).c_str(), Describe(config).c_str());
}

// "NAME: description" for every camera configuration of the file, after `prefix`.
void PrintCameras(const ConfigFile &file, const char *prefix) {
    for (const StoredCamera &camera : file.Cameras())
        std::printf("%s%s: %s\n", prefix, camera.name.c_str(), Describe(camera.config).c_str());
}

// Adding a name the file already holds replaces that camera configuration: say so, and why
// when the names are spelt differently.
void SayReplaced(const std::string &name, const std::string &listed) {
    // listed is the spelling the file already held, as returned by ListedName; an exact match
    // means the same name was given again.
    if (listed == name)
        std::printf("camera configuration '%s' replaced\n", name.c_str());
    else
        std::printf(
            "camera configuration '%s' replaced: '%s' names it too (the file stores a space as '_' and "
            "ignores letter case)\n",
            listed.c_str(), name.c_str());
}

// The source configuration `camera add` binds: --config GUID, or an input kind by name.
std::optional<GUID> ReadConfigToStore(const Options &options) {
    if (options.Has("--config")) {
        // ParseGuid's result is returned unchanged, so a bad GUID gives nothing after the message.
        auto id = ParseGuid(options.Value("--config"));
        if (!id) std::fprintf(stderr, "kvcapture: bad --config '%s'\n", options.Value("--config").c_str());
        return id;
    }
    const InputKind *kind = FindInputKind(options.ValueOr("--input", ""));
    if (!kind) {
        std::fprintf(stderr,
                     "kvcapture: camera add needs --input composite|svideo|rgb|ypbpr|rs170|rgb+s|ypbpr+s "
                     "[--standard ntsc|pal] [--square], or --config GUID\n");
        return std::nullopt;
    }
    return ReadKindConfig(options, *kind);
}

int CameraAction(const std::string &action, const std::string &name, const Options &options, ConfigFile &file) {
    if (action == "add") {
        auto config = ReadConfigToStore(options);
        if (!config) return kExitBadRequest;
        // This lookup must come before the add: afterwards the name always resolves, so a new
        // camera could no longer be told apart from a replacement.
        auto replaced = file.ListedName(name);
        if (kvAddCameraConfigA(file.Handle(), name.c_str(), &*config) != 0) {
            std::fprintf(stderr,
                         "kvcapture: cannot store '%s' (the source configuration must exist; the name must be an "
                         "XML element name, spaces allowed)\n",
                         name.c_str());
            return kExitFailed;
        }
        if (replaced) SayReplaced(name, *replaced);
        // Changes reach the disk only through Save; ConfigFile's destructor only closes the
        // handle.
        return file.Save() ? kExitDone : kExitFailed;
    }
    if (action == "find") {
        auto config = file.FindCamera(name);
        if (!config) {
            std::fprintf(stderr, "kvcapture: no camera configuration '%s'\n", name.c_str());
            return kExitFailed;
        }
        std::printf("%s\n", Describe(*config).c_str());
        return kExitDone;
    }
    // delete
    if (kvDeleteCameraConfigA(file.Handle(), name.c_str()) != 0) {
        std::fprintf(stderr, "kvcapture: no camera configuration '%s'\n", name.c_str());
        return kExitFailed;
    }
    return file.Save() ? kExitDone : kExitFailed;
}

}  // namespace

int Configs(const Arguments &arguments) {
    auto options = Options::Parse(arguments, {{"--file", true}});
    if (!options) return kExitBadRequest;
    if (!options->Words().empty()) {
        std::fprintf(stderr, "kvcapture: configs takes no words, only --file PATH\n");
        return kExitBadRequest;
    }
    // The built-in configurations are printed before the file is opened, so a file that cannot be
    // opened still leaves them on standard output, but the exit code is kExitFailed. kind.configs
    // holds a list of GUID pointers for each of its entries.
    for (const InputKind &kind : InputKinds()) {
        if (kind.derivedWithSeparateSync) continue;  // not built in: made on demand
        for (const auto &byStandard : kind.configs)
            for (const GUID *id : byStandard) PrintBuiltin(*id);
    }
    for (const GUID *id : DigitalConfigs()) PrintBuiltin(*id);
    ConfigFile file(options->ValueOr("--file", ""));
    if (!file.IsOpen()) return kExitFailed;
    // A stored camera whose configuration the library no longer knows is still listed, with the
    // placeholder text from Describe.
    PrintCameras(file, "stored  ");
    return kExitDone;
}

int Camera(const Arguments &arguments) {
    auto options = Options::Parse(
        arguments,
        {{"--file", true}, {"--input", true}, {"--standard", true}, {"--square", false}, {"--config", true}});
    if (!options) return kExitBadRequest;
    const auto &words = options->Words();
    const std::string action = words.empty() ? "" : words[0];
    const bool named = action == "add" || action == "find" || action == "delete";
    // The accepted forms are add, find or delete with exactly one name, or list alone. The file is
    // opened only after this check, so a bad request never touches it.
    if (!(named && words.size() == 2) && !(action == "list" && words.size() == 1)) {
        std::fprintf(stderr, "kvcapture: camera takes add NAME, find NAME, delete NAME or list\n");
        return kExitBadRequest;
    }
    ConfigFile file(options->ValueOr("--file", ""));
    if (!file.IsOpen()) return kExitFailed;
    // list takes no name, so it is handled here, before CameraAction reads words[1].
    if (action == "list") {
        PrintCameras(file, "");
        return kExitDone;
    }
    return CameraAction(action, words[1], *options, file);
}

int Setting(const Arguments &arguments) {
    auto options = Options::Parse(arguments, {{"--file", true}, {"--default", true}});
    if (!options) return kExitBadRequest;
    const auto &words = options->Words();
    // The word count tells get from set: "get NAME" is two words and "set NAME VALUE" is three.
    const bool get = words.size() == 2 && words[0] == "get";
    const bool set = words.size() == 3 && words[0] == "set";
    if (!get && !set) {
        std::fprintf(stderr, "kvcapture: setting takes get NAME or set NAME VALUE\n");
        return kExitBadRequest;
    }
    ConfigFile file(options->ValueOr("--file", ""));
    if (!file.IsOpen()) return kExitFailed;
    const std::string &name = words[1];
    if (set) {
        if (kvSetConfigValueA(file.Handle(), name.c_str(), words[2].c_str()) != 0) {
            std::fprintf(stderr, "kvcapture: cannot set '%s' (an XML element name; name and value at most 511 bytes)\n",
                         name.c_str());
            return kExitFailed;
        }
        return file.Save() ? kExitDone : kExitFailed;
    }
    // The 1024-byte buffer has room for a value of the 511 bytes the set message allows, plus its
    // terminator.
    char value[1024];
    // Without --default, the empty string is passed as the fallback.
    const std::string fallback = options->ValueOr("--default", "");
    if (kvGetConfigValueA(file.Handle(), name.c_str(), value, sizeof value, fallback.c_str()) != 0) {
        std::fprintf(stderr, "kvcapture: cannot read '%s'\n", name.c_str());
        return kExitFailed;
    }
    std::printf("%s\n", value);
    return kExitDone;
}

}  // namespace kvcapture
