// The sub-commands of kvcapture. Each takes the arguments after its name and returns the
// process exit code.
#pragma once

#include <string>
#include <vector>

namespace kvcapture {

using Arguments = std::vector<std::string>;

struct Command {
    const char *name;
    const char *summary;
    const char *usage;
    int (*run)(const Arguments &arguments);
};

const std::vector<Command> &Commands();

}  // namespace kvcapture
