// The runtime directory the endpoints live in, and the lock that lets only one
// emulator at a time own it.
#pragma once

#include <korvo_base/unique_fd.h>

#include <stdexcept>
#include <string>

namespace korvo::emulator {

// A runtime directory, or a file in it, that someone else could have planted or could still
// change; the message names it and says why.
struct RuntimeDirectoryRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Creates the directory (mode 0700, parents too) when missing and answers its absolute path.
// Throws RuntimeDirectoryRefused for a directory that cannot be trusted (base::
// RuntimeDirectoryRefusal), std::system_error when it cannot be made.
std::string PrepareRuntimeDirectory(const std::string &path);

struct AlreadyRunning : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Held for the emulator's life; a second emulator on the directory fails to take it.
// The lock file names the process that holds it, so that a detached emulator can
// be found and stopped.
class InstanceLock {
public:
    // Throws AlreadyRunning; RuntimeDirectoryRefused when the lock file is a link or anything
    // but this user's own plain file; std::system_error when it cannot be made.
    explicit InstanceLock(const std::string &directory);

    // Writes this process's id into the lock file (again after detaching).
    void RecordOwner();

private:
    base::UniqueFd file_;
};

}  // namespace korvo::emulator
