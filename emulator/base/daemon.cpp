/*
 * Daemon::Detach ties the forked processes with a pipe. The parent blocks in WaitForChild on the
 * read end, while the child keeps the write end inside the Daemon it returns. ReportReady's single
 * byte lets the parent print the ready line and exit 0. If the write end closes first, the parent
 * reaps the child and exits 1.
 */
#include "base/daemon.h"

#include "base/system_error.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace korvo::emulator {
namespace {

[[noreturn]] void WaitForChild(base::UniqueFd readyPipe, pid_t child, std::string_view readyLine) {
    char ready;
    ssize_t got;
    // Retries a read interrupted by a signal instead of taking it as the child's death.
    do got = read(readyPipe.get(), &ready, 1);
    while (got < 0 && errno == EINTR);
    if (got == 1) {
        std::fwrite(readyLine.data(), 1, readyLine.size(), stdout);
        std::fflush(stdout);
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    _exit(1);
}

}  // namespace

Daemon Daemon::Detach(std::string_view readyLine) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) ThrowErrno("pipe");
    base::UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
    // Flushes stdio buffers before the fork so their contents are not written out twice, once by
    // each process.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) ThrowErrno("fork");
    if (child > 0) {
        // The parent drops its write end, so the read sees end of file once the child's copy
        // closes.
        writeEnd.reset();
        WaitForChild(std::move(readEnd), child, readyLine);
    }
    setsid();
    return Daemon(std::move(writeEnd));
}

void Daemon::ReportReady() {
    char ready = 1;
    [[maybe_unused]] ssize_t written = write(readyPipe_.get(), &ready, 1);
    readyPipe_.reset();
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return;
    for (int stream = 0; stream < 3; ++stream) dup2(null, stream);
    close(null);
}

}  // namespace korvo::emulator
