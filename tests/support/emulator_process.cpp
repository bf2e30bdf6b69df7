/*
 * Starts the emulator binary at KORVO_EMULATOR_PATH with posix_spawn, overrides KORVO_RUNTIME_DIR,
 * and pipes its standard output and optionally its standard error. RunEmulator runs one command to
 * its end and collects both streams. RunningEmulator starts a long-running one, waits for its
 * ready line, and sends `ctl` commands through RunEmulator in the same runtime directory. When it
 * goes, it stops the emulator and fails the test over a non-zero exit or names left in /dev/shm.
 * ReadStats parses `ctl stats`; the remaining helpers fork, poll and stat for tests.
 */
#include "emulator_process.h"

#include "platform/shared_memory.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

// The process's own environment, copied into the child's apart from its runtime directory.
extern char **environ;

namespace korvo::test {
namespace {

constexpr std::string_view kReadyLine = "korvo-emulator: ready\n";
// Generous: sanitizer builds start slowly on a busy machine.
constexpr auto kReadyLimit = std::chrono::seconds(20);

struct Spawned {
    pid_t pid;
    int out;
    int err;  // -1 when standard error goes to the test's own
};

Spawned Spawn(const std::vector<std::string> &arguments, const std::string &runtimeDir, bool captureErr) {
    // The given runtime directory comes first, and any inherited KORVO_RUNTIME_DIR entry is
    // dropped, so the child sees only one.
    std::vector<std::string> environment{"KORVO_RUNTIME_DIR=" + runtimeDir};
    for (char **entry = environ; *entry; ++entry)
        if (!std::string_view(*entry).starts_with("KORVO_RUNTIME_DIR=")) environment.emplace_back(*entry);
    std::vector<char *> envp;
    // envp and argv point into the strings of these vectors, which stay alive until posix_spawn
    // has returned.
    for (std::string &entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::vector<std::string> argvStrings{KORVO_EMULATOR_PATH};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &argument : argvStrings) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int out[2], err[2] = {-1, -1};
    // The O_CLOEXEC ends close in the child at exec, while the dup2 copies on 1 and 2 stay open.
    // Other children spawned meanwhile hold no write end that would keep a pipe from reaching end
    // of file.
    if (pipe2(out, O_CLOEXEC) != 0 || (captureErr && pipe2(err, O_CLOEXEC) != 0))
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (captureErr) posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid;
    int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write ends, so its reads reach end of file once the child's copies
    // close.
    close(out[1]);
    if (captureErr) close(err[1]);
    if (result != 0) throw std::runtime_error("cannot start " + std::string(argv[0]));
    // err[0] is still -1 when standard error was not captured.
    return {pid, out[0], err[0]};
}

std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return text;
        text.append(buffer, static_cast<size_t>(got));
    }
}

// -1 when the child was ended by a signal rather than by exiting.
int ExitCode(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvo-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Finished RunEmulator(const std::vector<std::string> &arguments, const std::string &runtimeDir) {
    Spawned child = Spawn(arguments, runtimeDir, true);
    Finished finished{-1, {}, {}};
    // Both pipes are drained together so a child blocked on a full stderr pipe cannot stall a read
    // of stdout, or the other way round. poll skips entries whose fd is -1.
    pollfd streams[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
    std::string *texts[2] = {&finished.out, &finished.err};
    for (int open = 2; open > 0;) {
        // A failed poll, such as one interrupted by a signal, is simply retried.
        if (poll(streams, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || !streams[i].revents) continue;
            char buffer[4096];
            ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<size_t>(got));
            } else {
                // A read of 0 (end of file) or an error retires that stream; the loop ends when
                // both are retired.
                close(streams[i].fd);
                streams[i].fd = -1;
                --open;
            }
        }
    }
    finished.exitCode = ExitCode(child.pid);
    return finished;
}

RunningEmulator::RunningEmulator(const std::vector<std::string> &arguments, EmulatorErrors errors)
    : arguments_(arguments), errorsGo_(errors) {
    // The same tests run again over each driver route: the suite names the route, a test that
    // names its own driver keeps it.
    const char *driver = getenv("KORVO_TEST_DRIVER");
    if (driver && *driver && std::ranges::find(arguments_, "--driver") == arguments_.end())
        arguments_.insert(arguments_.end(), {"--driver", driver});
    // This process's library must use the emulator's runtime directory, so the variable is set for
    // the whole test process.
    setenv("KORVO_RUNTIME_DIR", dir_.Path().c_str(), 1);
    // The leading '/' is dropped because file names listed in /dev/shm do not carry it.
    objectPrefix_ = platform::SharedMemoryMachinePrefix().substr(1);  // without the leading '/'
    Start();
}

void RunningEmulator::Start() {
    bool captured = errorsGo_ == EmulatorErrors::kCaptured;
    std::vector<std::string> given = arguments_;
    // The logging argument goes only to an emulator whose errors land in the test log.
    if (!captured) given.insert(given.end(), {"--log", "guest-errors"});
    Spawned child = Spawn(given, dir_.Path(), captured);
    pid_ = child.pid;
    stdout_ = child.out;
    stderr_ = child.err;
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + kReadyLimit;
    // Reads one byte at a time with the time left recomputed on each pass. It stops on the
    // deadline, a failed poll or end of file, and never reads past the ready line's length.
    while (seen.size() < kReadyLine.size()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd stream{stdout_, POLLIN, 0};
        char byte;
        if (left.count() <= 0 || poll(&stream, 1, static_cast<int>(left.count())) <= 0 || read(stdout_, &byte, 1) != 1)
            break;
        seen += byte;
    }
    if (seen != kReadyLine) {
        // A throw from the constructor skips the destructor, so the child is killed and reaped and
        // its pipes closed here.
        Stop(SIGKILL);
        throw std::runtime_error("korvo-emulator did not become ready; it said '" + seen + "'");
    }
}

void RunningEmulator::Restart() {
    // Stop sets pid_ to -1, so a restart is only allowed after a stop.
    if (pid_ > 0) throw std::logic_error("RunningEmulator::Restart while it runs");
    Start();
}

std::vector<std::string> RunningEmulator::NamedObjectsLeft() const {
    std::vector<std::string> left;
    std::error_code ignored;
    // With the error_code overload, an unreadable /dev/shm gives an empty list instead of an
    // exception.
    for (const auto &entry : std::filesystem::directory_iterator("/dev/shm", ignored))
        if (entry.path().filename().string().starts_with(objectPrefix_)) left.push_back(entry.path());
    return left;
}

RunningEmulator::~RunningEmulator() {
    if (pid_ > 0) {
        // The emulator must end with exit code 0 after SIGTERM; anything else fails the test.
        int code = Stop(SIGTERM);
        if (code != 0) ADD_FAILURE() << "korvo-emulator stopped with exit code " << code;
    }
    // Whoever holds a named object of the machine removes its name when it lets go last;
    // a name still there is a leak, or a holder the test did not end.
    for (const std::string &path : NamedObjectsLeft()) {
        ADD_FAILURE() << "the test left " << path << " behind";
        std::error_code ignored;
        std::filesystem::remove(path, ignored);  // so that the next run of the machine starts clean
    }
}

Finished RunningEmulator::Ctl(const std::vector<std::string> &arguments) const {
    std::vector<std::string> command{"ctl"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunEmulator(command, dir_.Path());
}

int RunningEmulator::Stop(int signal) {
    // ExitCode waits for the child to end, and only then is captured standard error read to its
    // end.
    kill(pid_, signal);
    int code = ExitCode(pid_);
    pid_ = -1;
    close(stdout_);
    if (stderr_ >= 0) {
        errors_ = ReadToEnd(stderr_);
        close(stderr_);
        stderr_ = -1;
    }
    return code;
}

bool WaitUntil(const std::function<bool()> &condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is checked at least once and then about every 100 microseconds, for up to five
    // seconds.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

std::map<std::string, uint64_t> ReadStats(const RunningEmulator &emulator, unsigned board) {
    Finished finished = emulator.Ctl({"stats", std::to_string(board)});
    if (finished.exitCode != 0) throw std::runtime_error("ctl stats failed: " + finished.err);
    std::map<std::string, uint64_t> stats;
    std::istringstream lines(finished.out);
    for (std::string line; std::getline(lines, line);) {
        size_t equals = line.find('=');
        if (equals == std::string::npos) throw std::runtime_error("not a key=value line: " + line);
        // "frames=12" stores 12 under "frames". A repeated key keeps its last value, and stoull
        // throws on a value that is not a number.
        stats[line.substr(0, equals)] = std::stoull(line.substr(equals + 1));
    }
    return stats;
}

pid_t StartQuietly(const std::string &program, const std::vector<std::string> &arguments) {
    pid_t child = fork();
    // The parent gets the child's pid, or -1 if fork fails.
    if (child == 0) {
        int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const auto &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        // execv does not search PATH, so `program` must be a path; 127 means it could not be
        // started.
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

bool RunInChild(void (*body)()) {
    // Output still buffered is flushed now so that parent and child do not each write it again.
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        body();
        // HasFailure sees the assertions that failed in this child. _exit skips test framework
        // teardown and exit handlers in the child.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    return ExitCode(child) == 0;
}

bool PathExists(const std::string &path) {
    struct stat status {};
    // lstat does not follow a final symbolic link, so a dangling link still counts as existing.
    return lstat(path.c_str(), &status) == 0;
}

}  // namespace korvo::test
