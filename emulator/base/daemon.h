// Detaching into the background once ready. The parent stays until the child is
// ready, prints the ready line for it and exits 0; if the child dies before, the
// parent exits 1 (the child has said why on the inherited standard error).
#pragma once

#include <korvo_base/unique_fd.h>

#include <string_view>

namespace korvo::emulator {

class Daemon {
public:
    // Forks; returns only in the child, which runs in a session of its own.
    // Call before any thread exists.
    static Daemon Detach(std::string_view readyLine);

    // Child: the parent may go; standard streams leave the terminal.
    void ReportReady();

private:
    explicit Daemon(base::UniqueFd readyPipe) : readyPipe_(std::move(readyPipe)) {}

    base::UniqueFd readyPipe_;
};

}  // namespace korvo::emulator
