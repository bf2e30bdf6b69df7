// A configuration file of camera configurations and settings, open while this lives:
// "kvconfig.kvx" in the user's application-data folder unless a path is given.
#pragma once

#include <korvo/korvo.h>

#include <optional>
#include <string>

namespace kvcapture {

class ConfigFile {
public:
    // An empty path means the default file. Says so on standard error when it cannot be
    // opened; then !IsOpen().
    explicit ConfigFile(const std::string &path);
    ConfigFile(const ConfigFile &) = delete;
    ConfigFile &operator=(const ConfigFile &) = delete;
    // Writes the file when something changed.
    ~ConfigFile();

    bool IsOpen() const { return handle_ != 0; }
    KvHandle Handle() const { return handle_; }

    // The source configuration a camera configuration holds; it lasts while the file is open.
    std::optional<GUID> FindCamera(const std::string &name) const;

private:
    KvHandle handle_ = 0;
};

}  // namespace kvcapture
