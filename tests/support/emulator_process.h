// Starts a real korvo-emulator in a private runtime directory for one test, and points
// this process's library at it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace korvo::test {

class EmulatorProcess {
public:
    // `arguments` follow the program name, e.g. {"--boards", "alder:2"}.
    explicit EmulatorProcess(const std::vector<std::string> &arguments);
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess &) = delete;
    EmulatorProcess &operator=(const EmulatorProcess &) = delete;

    const std::string &RuntimeDirectory() const { return runtimeDirectory_; }
    // Runs `korvo-emulator ctl ARGS...` against this emulator; its standard output.
    std::string Control(const std::vector<std::string> &arguments) const;

private:
    std::string runtimeDirectory_;
    pid_t pid_ = -1;
};

// A fresh empty directory under the system's temporary folder, removed with the object.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

// Runs `body` in a forked child with a fresh view of the boards (the library scans the
// boards once per process); returns true when the child exited 0. Failed assertions in
// the child make it exit non-zero.
bool RunInChild(void (*body)());

// The path of the korvo-emulator executable under test.
const char *EmulatorPath();

}  // namespace korvo::test
