// The folder rules are the library's own (its configuration file paths); the viewer cannot
// ask the library for the path, only open the file by it, so it follows the same rules.
#include "config_file_path.h"

#include <korvo_base/text.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace korvo::viewer {
namespace {

constexpr const char *kFallbackPath = "/etc/korvo/kvconfig.kvx";

std::string HomeDirectory() {
    if (const char *home = std::getenv("HOME"); home && *home) return home;
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? size_t(hint) : 16384);
    passwd entry;
    passwd *result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_dir)
        return {};
    return result->pw_dir;
}

std::string ApplicationDataFolder() {
    // A relative $XDG_CONFIG_HOME is invalid and so ignored.
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') return config;
    std::string home = HomeDirectory();
    return home.empty() ? std::string() : home + "/.config";
}

}  // namespace

std::u16string DefaultConfigFilePath() {
    std::string base = ApplicationDataFolder();
    std::string path = kFallbackPath;
    if (!base.empty()) {
        std::filesystem::path folder = std::filesystem::path(base) / "korvo";
        std::error_code ignored;  // an existing folder is fine; one that cannot be made shows at saving
        std::filesystem::create_directories(folder, ignored);
        path = (folder / "kvconfig.kvx").string();
    }
    // A folder name that is no UTF-8 cannot be passed to the library's wide open; the empty
    // path then fails the open and the defaults apply.
    return korvo::base::Utf8ToUtf16(path).value_or(u"");
}

}  // namespace korvo::viewer
