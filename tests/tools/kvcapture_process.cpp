/*
 * Runs programs as child processes through fork and execvp, with standard output on a pipe,
 * standard error in a temporary file or on a pseudo-terminal, and standard input optionally fed
 * from a filled pipe. RunProgram reads standard output to its end before it waits for the child,
 * so a child with much to say never blocks on a full pipe, and it reads standard error only after
 * the child has exited. StartedKvcapture sends both streams to files in its own temporary
 * directory instead, so a test can read them while the child runs. Finish waits for the child and
 * collects the files, and the destructor kills a child that Finish never reaped.
 */
#include "kvcapture_process.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace korvo::test {
namespace {

std::string ReadAll(int fd) {
    std::string text;
    std::array<char, 512> buffer;
    // The loop stops at end of file (0) or on an error (−1).
    for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) text.append(buffer.data(), size_t(n));
    return text;
}

std::string ReadFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

[[noreturn]] void Exec(const std::string &program, const std::vector<std::string> &arguments) {
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const auto &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // This runs only when execvp fails. 127 is the shell's code for a command that could not be
    // run, and _exit skips the atexit handlers and stdio flushes copied from the parent.
    _exit(127);
}

int ExitCodeOf(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives −1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A pipe that already holds `input` and is closed for writing: the reader sees it, then the end.
int FedPipe(const std::string &input) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    // A test's input is far smaller than a pipe holds, so writing it all cannot block.
    const bool written = write(fds[1], input.data(), input.size()) == ssize_t(input.size());
    close(fds[1]);
    if (written) return fds[0];
    close(fds[0]);
    return -1;
}

}  // namespace

Outcome RunProgram(const std::string &program, const std::vector<std::string> &arguments, ErrorTo errorTo,
                   const std::optional<std::string> &input) {
    int pipeFds[2], terminal = -1, terminalSide = -1;
    FILE *errFile = std::tmpfile();
    // Any setup failure returns exit code −1 with empty output, and no child is started.
    if (!errFile || pipe(pipeFds) != 0) return {-1, {}, {}};
    const int inputFd = input ? FedPipe(*input) : -1;
    if (input && inputFd < 0) return {-1, {}, {}};
    if (errorTo == ErrorTo::Terminal && openpty(&terminal, &terminalSide, nullptr, nullptr, nullptr) != 0)
        return {-1, {}, {}};
    pid_t child = fork();
    if (child == 0) {
        if (inputFd >= 0) dup2(inputFd, STDIN_FILENO);
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(errorTo == ErrorTo::Terminal ? terminalSide : fileno(errFile), STDERR_FILENO);
        // The child closes its copies of the pipe after dup2, so only its standard output holds
        // the write end.
        close(pipeFds[0]);
        close(pipeFds[1]);
        Exec(program, arguments);
    }
    // The parent closes its write end; otherwise ReadAll would never see end of file.
    close(pipeFds[1]);
    if (inputFd >= 0) close(inputFd);
    // With the parent's copy of the child side closed, reading the master fails once the child's
    // copies close, which ends ReadAll.
    if (terminalSide >= 0) close(terminalSide);
    Outcome outcome{-1, ReadAll(pipeFds[0]), {}};
    close(pipeFds[0]);
    outcome.exitCode = ExitCodeOf(child);
    // The child shared the file's offset and left it at the end, so rewinding lets the parent read
    // from the start.
    std::rewind(errFile);
    outcome.err = ReadAll(terminal >= 0 ? terminal : fileno(errFile));  // a terminal ends with EIO
    std::fclose(errFile);
    if (terminal >= 0) close(terminal);
    return outcome;
}

Outcome RunKvcapture(const std::vector<std::string> &arguments) { return RunProgram(KVCAPTURE_PATH, arguments); }

Outcome RunKvcaptureFed(const std::vector<std::string> &arguments, const std::string &input) {
    return RunProgram(KVCAPTURE_PATH, arguments, ErrorTo::File, input);
}

std::string Joined(const std::vector<std::string> &arguments) {
    std::string joined;
    // Each argument is followed by a space, the last one too.
    for (const auto &a : arguments) joined += a + " ";
    return joined;
}

StartedKvcapture::StartedKvcapture(const std::vector<std::string> &arguments) {
    const std::string out = dir_.Path() + "/out", err = dir_.Path() + "/err";
    pid_ = fork();
    if (pid_ == 0) {
        // The files are opened in the child, so the parent keeps no descriptor of them.
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
        Exec(KVCAPTURE_PATH, arguments);
    }
}

StartedKvcapture::~StartedKvcapture() {
    // pid_ is −1 after Finish or when fork failed, and then nothing is left to kill.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // Waiting reaps the killed child so that no zombie remains.
    waitpid(pid_, nullptr, 0);
}

std::string StartedKvcapture::ErrorsSoFar() const { return ReadFile(dir_.Path() + "/err"); }

Outcome StartedKvcapture::Finish() {
    // A braced initializer evaluates its items in order, so ExitCodeOf finishes before the files
    // are read and they hold all the child wrote.
    Outcome outcome{ExitCodeOf(pid_), ReadFile(dir_.Path() + "/out"), ReadFile(dir_.Path() + "/err")};
    // This marks the child as reaped, so the destructor neither kills it nor waits for it again.
    pid_ = -1;
    return outcome;
}

}  // namespace korvo::test
