/*
 * Implements the platform tests' helpers. TempDir is built on mkdtemp, ScopedEnv saves and
 * restores an environment variable, and UniqueName is made from the pid and the running test.
 * ChildProcess forks a child that runs a body with a ChildLink, and both sides pass single bytes
 * over a Unix socket pair. The parent may wait for the child's signal and release it, and either
 * Join or Kill reaps it, which the destructor does for a child still running.
 */
#include "test_support.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

namespace korvo::platform::test {

TempDir::TempDir() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable string
    // ending in exactly those six characters.
    std::string pattern = std::filesystem::temp_directory_path() / "korvo-platform-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing; a failed removal is dropped.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string> &value) : name_(std::move(name)) {
    // saved_ stays empty when the variable was unset, so the destructor removes it again instead
    // of setting it to an empty string.
    if (const char *old = std::getenv(name_.c_str())) saved_ = old;
    if (value)
        setenv(name_.c_str(), value->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (saved_)
        setenv(name_.c_str(), saved_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

// With pid 4321 in Suite.Case and tag "sem", the name is "korvo-test 4321 Suite.Case sem"; outside
// a running test only the pid part remains.
std::string UniqueName(const std::string &tag) {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "korvo-test " + std::to_string(getpid());
    if (info) name += std::string(" ") + info->test_suite_name() + "." + info->name();
    return tag.empty() ? name : name + " " + tag;
}

namespace {

bool SendByte(int socket) {
    char byte = 1;
    // MSG_NOSIGNAL turns a send to a peer that has gone into a failed call instead of SIGPIPE, so
    // the loss shows up as false.
    return send(socket, &byte, 1, MSG_NOSIGNAL) == 1;
}

bool ReceiveByte(int socket) {
    char byte;
    return recv(socket, &byte, 1, 0) == 1;
}

}  // namespace

void ChildLink::Signal() {
    // A broken link means the parent is gone, so the child ends at once with 126.
    if (!SendByte(socket_)) _exit(126);
}

void ChildLink::WaitRelease() {
    if (!ReceiveByte(socket_)) _exit(126);
}

ChildProcess::ChildProcess(const std::function<int(ChildLink &)> &body) {
    int sockets[2];
    // SOCK_CLOEXEC keeps the sockets out of programs the child may exec. Each process then closes
    // the other's end, so when one side ends, the other's recv sees end of stream.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) throw std::runtime_error("socketpair failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        close(sockets[0]);
        ChildLink link(sockets[1]);
        // 125 remains the exit code when the body throws.
        int code = 125;
        try {
            code = body(link);
        } catch (...) {}
        _exit(code);  // no test framework teardown in the child
    }
    close(sockets[1]);
    socket_ = sockets[0];
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) Kill();
    // Kill runs first when needed, so the child is reaped before its socket is closed.
    close(socket_);
}

bool ChildProcess::WaitForSignal() { return ReceiveByte(socket_); }

void ChildProcess::Release() { SendByte(socket_); }

int ChildProcess::Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    return Join();
}

int ChildProcess::Join() {
    if (pid_ <= 0) return -1;
    int status = 0;
    // Retried on EINTR. pid_ is cleared afterwards, so a second Join or Kill answers -1 and
    // signals no process.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
    // A child ended by SIGKILL (9) yields 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace korvo::platform::test
