#include "base/runtime_directory.h"

#include "base/system_error.h"

#include <korvo_base/runtime_dir.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace korvo::emulator {
namespace {

constexpr const char *kLockFile = "emulator.lock";
constexpr const char *kRefusing = ": refusing to use it (set KORVO_RUNTIME_DIR to a directory of your own)";

void MakeDirectories(const std::string &path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) ThrowErrno("mkdir " + prefix);
        if (slash == std::string::npos) return;
    }
}

// What is wrong with the lock file we opened; empty when it is this user's own plain file with
// no other name. A hard link planted before the directory was ours would share the file with
// one elsewhere.
std::string LockFileFault(int file) {
    struct stat status {};
    if (fstat(file, &status) != 0) ThrowErrno(std::string("stat ") + kLockFile);
    if (!S_ISREG(status.st_mode)) return "is not a plain file";
    if (status.st_uid != geteuid()) return "belongs to user " + std::to_string(status.st_uid);
    if (status.st_nlink != 1) return "has other names (hard links)";
    return {};
}

}  // namespace

std::string PrepareRuntimeDirectory(const std::string &path) {
    MakeDirectories(path);
    if (std::optional<std::string> refusal = base::RuntimeDirectoryRefusal(path))
        throw RuntimeDirectoryRefused(*refusal + kRefusing);
    char absolute[PATH_MAX];
    if (!realpath(path.c_str(), absolute)) ThrowErrno("realpath " + path);
    return absolute;
}

InstanceLock::InstanceLock(const std::string &directory) {
    std::string path = directory + "/" + kLockFile;
    auto refuse = [&](const std::string &why) { throw RuntimeDirectoryRefused(path + " " + why + kRefusing); };
    // Never through a link, which could make RecordOwner truncate whatever file it names.
    file_.reset(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file_ && errno == ELOOP) refuse("is a symbolic link");
    if (!file_) ThrowErrno("open " + path);
    if (std::string fault = LockFileFault(file_.get()); !fault.empty()) refuse(fault);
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
