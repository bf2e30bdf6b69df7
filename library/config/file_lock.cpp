#include "config/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korvo {

FileLock::FileLock(const std::string &path) : lockPath_(path + ".lock") {
    for (;;) {
        base::UniqueFd file(open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file) {
            error_ = errno;
            return;
        }
        if (flock(file.get(), LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return;
        }
        // The holder before us removed the lock file as it let go, and a waiter after it may
        // have made a new one: only a lock on the file that the name still holds counts.
        struct stat held, named;
        if (fstat(file.get(), &held) != 0) {
            error_ = errno;
            return;
        }
        if (lstat(lockPath_.c_str(), &named) != 0) {
            if (errno == ENOENT) continue;
            error_ = errno;
            return;
        }
        if (named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            file_ = std::move(file);
            return;
        }
    }
}

FileLock::~FileLock() {
    // Before letting go, so that no one who waits takes a lock on a removed file for good.
    if (file_) unlink(lockPath_.c_str());
}

}  // namespace korvo
