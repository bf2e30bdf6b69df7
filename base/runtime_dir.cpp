/*
 * Picks the runtime directory from the environment and builds endpoint paths in it. It checks a
 * directory with lstat and refuses with a sentence at the first test that fails: cannot be
 * examined, is a link, is not a directory, has the wrong owner, or is writable by group or others.
 */
#include <korvo_base/runtime_dir.h>
#include <korvo_wire/endpoint.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korvo::base {

std::string RuntimeDirectory() {
    // A variable set to the empty string counts as unset and falls through.
    if (const char *dir = std::getenv(wire::kRuntimeDirVariable); dir && *dir) return dir;
    if (const char *xdg = std::getenv(wire::kXdgRuntimeDirVariable); xdg && *xdg) return std::string(xdg) + "/korvo";
    return "/tmp/korvo-" + std::to_string(getuid());
}

// Reads the environment again on every call.
std::string EndpointPath(const std::string &name) { return RuntimeDirectory() + "/" + name; }

std::optional<std::string> RuntimeDirectoryRefusal(const std::string &directory) {
    auto refused = [&](const std::string &why) { return "the runtime directory " + directory + " " + why; };
    // lstat: a link planted in place of the directory would lead elsewhere at every use. A
    // trailing slash would make it follow the link.
    std::string path = directory;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return refused(std::string("cannot be examined: ") + strerror(errno));
    if (S_ISLNK(status.st_mode)) return refused("is a symbolic link");
    if (!S_ISDIR(status.st_mode)) return refused("is not a directory");
    if (status.st_uid != geteuid() && status.st_uid != 0)
        return refused("belongs to user " + std::to_string(status.st_uid) + ", not to this user (" +
                       std::to_string(geteuid()) + ")");
    if (status.st_mode & (S_IWGRP | S_IWOTH)) {
        char mode[8];
        // 07777 keeps the setuid, setgid and sticky bits too, so a world-writable sticky directory
        // reads as mode 1777.
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        return refused(std::string("is writable by group or others (mode ") + mode + ")");
    }
    return std::nullopt;
}

}  // namespace korvo::base
