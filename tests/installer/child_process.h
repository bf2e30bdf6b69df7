// Running the installer as a child process with a changed environment, for the tests.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kvtest {

struct ProcessResult {
    int exitStatus = -1;  // -1 when the program did not exit normally
    std::string output;   // its standard output
};

// Changes to this process's environment for the child: a value sets, nullopt removes.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// Runs the program as a separate process, without a shell, and waits for it.
ProcessResult RunProcess(const std::string &program, const std::vector<std::string> &arguments,
                         const EnvironmentChanges &environment);

}  // namespace kvtest
