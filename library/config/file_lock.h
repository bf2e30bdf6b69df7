// One writer at a time for a file that writers replace by renaming a new one over it. The lock
// is held on a lock file beside it, "<path>.lock": a lock on the file itself would stay with
// the old file once a writer renamed a new one into its place.
#pragma once

#include <korvo_base/unique_fd.h>

#include <string>

namespace korvo {

class FileLock {
public:
    // Waits until this process holds the lock of `path`, or fails (see Error).
    explicit FileLock(const std::string &path);
    // Removes the lock file and lets go.
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // 0 while the lock is held, else the errno value of the failure.
    int Error() const { return error_; }

private:
    std::string lockPath_;
    base::UniqueFd file_;
    int error_ = 0;
};

}  // namespace korvo
