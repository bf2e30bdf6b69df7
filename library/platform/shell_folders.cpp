/*
 * Finds the user's home and application data directories from the environment first, and falls
 * back to the password database for the home when $HOME is unset or empty.
 */
#include "platform/shell_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace korvo::platform {

std::string ApplicationDataDirectory() {
    // A relative $XDG_CONFIG_HOME is invalid and so ignored.
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') return config;
    std::string home = UserProfileDirectory();
    return home.empty() ? std::string() : home + "/.config";
}

std::string UserProfileDirectory() {
    if (const char *home = std::getenv("HOME"); home && *home) return home;
    // sysconf answers -1 when the system sets no limit, so the buffer then takes 16384 bytes.
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 16384);
    passwd entry;
    passwd *result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_dir)
        return {};
    return result->pw_dir;
}

}  // namespace korvo::platform
