// A configuration file of camera configurations and settings, open while this lives:
// "kvconfig.kvx" in the user's application-data folder unless a path is given.
#pragma once

#include <korvo/korvo.h>

#include <optional>
#include <string>
#include <vector>

namespace kvcapture {

struct StoredCamera {
    std::string name;
    GUID config;
};

class ConfigFile {
public:
    // An empty path means the default file. Says so on standard error when it cannot be
    // opened (then !IsOpen()), or when it exists but cannot be read and so counts as empty.
    explicit ConfigFile(const std::string &path);
    ConfigFile(const ConfigFile &) = delete;
    ConfigFile &operator=(const ConfigFile &) = delete;
    ~ConfigFile();

    bool IsOpen() const { return handle_ != 0; }
    KvHandle Handle() const { return handle_; }

    // The source configuration a camera configuration holds; it lasts while the file is open.
    std::optional<GUID> FindCamera(const std::string &name) const;
    // The camera configurations in the file's order.
    std::vector<StoredCamera> Cameras() const;
    // The name under which the camera configuration `name` finds is listed, if there is one.
    std::optional<std::string> ListedName(const std::string &name) const;

    // Writes what was changed. Says why on standard error when it cannot, and where a file
    // that could not be read was set aside.
    bool Save();

private:
    const char *Name() const;
    // Nothing when the file was read (or was not there); where a save set it aside when it
    // could not be read, empty before one has.
    std::optional<std::string> UnreadableKeptAs() const;

    std::string path_;
    KvHandle handle_ = 0;
};

}  // namespace kvcapture
