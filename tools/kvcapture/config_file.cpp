#include "config_file.h"

#include <cstdio>

namespace kvcapture {

ConfigFile::ConfigFile(const std::string &path) : handle_(kvOpenConfigA(path.empty() ? nullptr : path.c_str())) {
    if (!handle_)
        std::fprintf(stderr, "kvcapture: cannot open the configuration file %s\n",
                     path.empty() ? "kvconfig.kvx" : path.c_str());
}

ConfigFile::~ConfigFile() {
    if (handle_) kvCloseConfig(handle_);
}

std::optional<GUID> ConfigFile::FindCamera(const std::string &name) const {
    GUID id{};
    if (kvFindCameraConfigA(handle_, name.c_str(), &id) != 0) return std::nullopt;
    return id;
}

}  // namespace kvcapture
