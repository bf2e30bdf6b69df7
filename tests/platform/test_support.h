// Helpers of the platform tests: private files, environment, names and child processes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace korvo::platform::test {

// A private directory, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string &path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets (or, with nullopt, removes) an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string> &value);
    ~ScopedEnv();

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// A machine-wide name no other test run uses: it carries the process id and the test's name.
std::string UniqueName(const std::string &tag = {});

// The child's side of a ChildProcess.
class ChildLink {
public:
    explicit ChildLink(int socket) : socket_(socket) {}
    void Signal();       // tells the parent the child got somewhere
    void WaitRelease();  // waits until the parent releases the child

private:
    int socket_;
};

// A forked child running `body`; its result is the child's exit code. A child still running
// when the object goes is killed.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<int(ChildLink &)> &body);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool WaitForSignal();  // false when the child ended without signalling
    void Release();
    int Kill();  // SIGKILL, then as Join
    int Join();  // the exit code, or 128 + the signal that ended it

private:
    pid_t pid_ = -1;
    int socket_ = -1;
};

}  // namespace korvo::platform::test
