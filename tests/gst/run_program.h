// Runs a program of the GStreamer tools (gst-launch-1.0, gst-inspect-1.0) to its end, as a
// user would from a shell, with what it printed on standard output and error together.
#pragma once

#include <string>
#include <vector>

namespace korvo::test {

struct ProgramResult {
    int exitCode;  // -1 when it did not exit normally
    std::string output;
};

// `arguments[0]` is looked up on PATH; the environment is this process's.
ProgramResult RunProgram(const std::vector<std::string> &arguments);

}  // namespace korvo::test
