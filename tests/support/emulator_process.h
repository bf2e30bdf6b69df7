// Runs the real korvo-emulator for tests, each in a private runtime directory.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvo::test {

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    ~TempDir();
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

struct Finished {
    int exitCode;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs korvo-emulator with `arguments` and KORVO_RUNTIME_DIR=`runtimeDir` to its end.
Finished RunEmulator(const std::vector<std::string> &arguments, const std::string &runtimeDir);

// Where a running emulator's standard error goes: into the test's own, with every refused
// request reported there (--log guest-errors is added to the arguments); or into a pipe the
// test reads once the emulator has stopped, with the arguments as given.
enum class EmulatorErrors { kIntoTestLog, kCaptured };

// A foreground emulator, started and ready, whose runtime directory this process's
// library uses from then on; stopped with SIGTERM at the latest when the object goes,
// which must then end it cleanly (exit code 0). By then the library and the emulator must
// have left no named object of this machine in /dev/shm: one left over fails the test.
class RunningEmulator {
public:
    // Throws std::runtime_error when it does not become ready. With KORVO_TEST_DRIVER set
    // and no --driver among the arguments, the emulator plays that driver (--driver VALUE).
    explicit RunningEmulator(const std::vector<std::string> &arguments,
                             EmulatorErrors errors = EmulatorErrors::kIntoTestLog);
    RunningEmulator(const RunningEmulator &) = delete;
    RunningEmulator &operator=(const RunningEmulator &) = delete;
    ~RunningEmulator();

    const std::string &RuntimeDir() const { return dir_.Path(); }
    std::string EndpointPath(const std::string &name) const { return dir_.Path() + "/" + name; }
    Finished Ctl(const std::vector<std::string> &arguments) const;

    // Sends `signal` and answers the exit code.
    int Stop(int signal);
    // Once stopped: starts a new emulator with the same arguments in the same runtime
    // directory, as a machine's driver comes back after it went away.
    void Restart();
    // With EmulatorErrors::kCaptured, once stopped: all it said on standard error. It is read
    // only then, and a pipe holds only so much: a test that captures keeps it short.
    const std::string &CapturedErrors() const { return errors_; }

private:
    void Start();
    // The names of this machine's shared-memory objects that exist now.
    std::vector<std::string> NamedObjectsLeft() const;

    TempDir dir_;
    std::vector<std::string> arguments_;
    EmulatorErrors errorsGo_;   // where standard error goes, for every start
    std::string objectPrefix_;  // of this machine's shared-memory object names in /dev/shm
    pid_t pid_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;  // with EmulatorErrors::kCaptured, until stopped
    std::string errors_;
};

// The `key=value` lines of `ctl stats BOARD`; throws when the command fails.
std::map<std::string, uint64_t> ReadStats(const RunningEmulator &emulator, unsigned board);

bool PathExists(const std::string &path);

// Runs `body` in a forked child, which gets a fresh view of the boards (the library scans
// them once per process); true when the child exited 0. Failed assertions in the child
// make it exit non-zero.
bool RunInChild(void (*body)());

// Starts `program` with `arguments` and leaves it running; what it prints goes nowhere.
pid_t StartQuietly(const std::string &program, const std::vector<std::string> &arguments);

// Polls until `condition` holds; false if it does not within a few seconds.
bool WaitUntil(const std::function<bool()> &condition);

}  // namespace korvo::test
