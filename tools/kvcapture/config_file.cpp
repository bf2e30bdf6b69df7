/*
 * Wraps the library's configuration-file handle. The constructor opens the named file, or the
 * library's default for an empty path, and reports when the file could not be read. The lookup
 * methods read camera configurations through the handle, and Save writes changes and reports
 * failures; nothing is saved implicitly.
 */
#include "config_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace kvcapture {
namespace {
constexpr int kNameBytes = 512;  // the library's longest name, 511 bytes, and its terminator
}

ConfigFile::ConfigFile(const std::string &path)
    : path_(path), handle_(kvOpenConfigA(path.empty() ? nullptr : path.c_str())) {
    if (!handle_) {
        std::fprintf(stderr, "kvcapture: cannot open the configuration file %s\n", Name());
        return;
    }
    if (UnreadableKeptAs())
        std::fprintf(stderr,
                     "kvcapture: the configuration file %s cannot be read and counts as empty; a change keeps it "
                     "beside the new one as %s.unreadable-TIME\n",
                     Name(), Name());
}

ConfigFile::~ConfigFile() {
    if (handle_) kvCloseConfig(handle_);  // saved before, where something changed
}

const char *ConfigFile::Name() const { return path_.empty() ? "kvconfig.kvx" : path_.c_str(); }

std::optional<std::string> ConfigFile::UnreadableKeptAs() const {
    char path[PATH_MAX + 64];  // the file's path and what is added to it
    // Any return value other than 1 gives nothing.
    if (kvGetUnreadableConfigFileA(handle_, path, sizeof path) != 1) return std::nullopt;
    return path;
}

std::optional<GUID> ConfigFile::FindCamera(const std::string &name) const {
    GUID id{};
    if (kvFindCameraConfigA(handle_, name.c_str(), &id) != 0) return std::nullopt;
    return id;
}

std::vector<StoredCamera> ConfigFile::Cameras() const {
    std::vector<StoredCamera> cameras;
    char name[kNameBytes];
    GUID config{};
    KvHandle walk = kvGetFirstCameraConfigA(handle_, name, sizeof name, &config);
    if (!walk) return cameras;
    // kvGetFirstCameraConfigA has already filled name and config, so the first entry is stored
    // before the first call for the next one; the walk ends at the first nonzero return.
    do cameras.push_back({name, config});
    while (kvGetNextCameraConfigA(walk, name, sizeof name, &config) == 0);
    kvCloseConfigEnum(walk);
    return cameras;
}

std::optional<std::string> ConfigFile::ListedName(const std::string &name) const {
    auto found = FindCamera(name);
    if (!found) return std::nullopt;
    // The lookup by name ignores letter case and the space/underscore difference, so the entry
    // with the same GUID gives the name as the file spells it.
    for (const StoredCamera &camera : Cameras())
        if (!std::memcmp(&camera.config, &*found, sizeof(GUID))) return camera.name;
    return std::nullopt;
}

bool ConfigFile::Save() {
    const bool saved = kvSaveConfig(handle_) == 0;
    // errno is read right after the save, before fprintf or UnreadableKeptAs can change it.
    const int cause = errno;
    if (!saved)
        std::fprintf(stderr, "kvcapture: cannot save the configuration file %s: %s\n", Name(), std::strerror(cause));
    if (auto keptAs = UnreadableKeptAs(); keptAs && !keptAs->empty())
        std::fprintf(stderr, "kvcapture: the configuration file that could not be read is kept as %s\n",
                     keptAs->c_str());
    return saved;
}

}  // namespace kvcapture
