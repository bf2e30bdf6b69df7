#include "base/runtime_directory.h"

#include "base/system_error.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

namespace korvo::emulator {
namespace {

constexpr const char *kLockFile = "emulator.lock";

void MakeDirectories(const std::string &path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) ThrowErrno("mkdir " + prefix);
        if (slash == std::string::npos) return;
    }
}

}  // namespace

std::string PrepareRuntimeDirectory(const std::string &path) {
    MakeDirectories(path);
    char absolute[PATH_MAX];
    if (!realpath(path.c_str(), absolute)) ThrowErrno("realpath " + path);
    struct stat status {};
    if (stat(absolute, &status) != 0) ThrowErrno("stat " + path);
    if (!S_ISDIR(status.st_mode)) throw std::system_error(ENOTDIR, std::generic_category(), path);
    return absolute;
}

InstanceLock::InstanceLock(const std::string &directory) {
    std::string path = directory + "/" + kLockFile;
    file_.reset(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!file_) ThrowErrno("open " + path);
    if (flock(file_.get(), LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EWOULDBLOCK) throw AlreadyRunning("another emulator is already running on " + directory);
    ThrowErrno("flock " + path);
}

void InstanceLock::RecordOwner() {
    std::string pid = std::to_string(getpid()) + "\n";
    bool written = ftruncate(file_.get(), 0) == 0 &&
                   pwrite(file_.get(), pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    if (!written) ThrowErrno("write lock file");
}

}  // namespace korvo::emulator
