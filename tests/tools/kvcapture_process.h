// kvcapture as a separate process, as a user runs it: run to its end, or started and
// watched while it runs.
#pragma once

#include "emulator_process.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace korvo::test {

struct Outcome {
    int exitCode;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

enum class ErrorTo { File, Terminal };

// Runs `program` with `arguments`. Standard error goes to a file, so that neither stream
// can block the other, or to a terminal, which keeps the little it is given until read.
// Standard input is the test's unless `input` is given.
Outcome RunProgram(const std::string &program, const std::vector<std::string> &arguments,
                   ErrorTo errorTo = ErrorTo::File, const std::optional<std::string> &input = std::nullopt);

Outcome RunKvcapture(const std::vector<std::string> &arguments);
// With `input` on its standard input, through a pipe that ends after it.
Outcome RunKvcaptureFed(const std::vector<std::string> &arguments, const std::string &input);

// The arguments on one line, for a test's trace.
std::string Joined(const std::vector<std::string> &arguments);

// kvcapture started and left running, its output going into files that the test reads while
// it runs: what it says tells the test when it is ready for what the test does next.
class StartedKvcapture {
public:
    explicit StartedKvcapture(const std::vector<std::string> &arguments);
    StartedKvcapture(const StartedKvcapture &) = delete;
    StartedKvcapture &operator=(const StartedKvcapture &) = delete;
    // Kills it when it still runs.
    ~StartedKvcapture();

    // What it has said on standard error so far.
    std::string ErrorsSoFar() const;
    // Waits for its end.
    Outcome Finish();

private:
    TempDir dir_;
    pid_t pid_ = -1;
};

}  // namespace korvo::test
