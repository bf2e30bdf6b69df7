// The sub-commands of kvcapture. Each takes the arguments after its name and returns the
// process exit code (exit_codes.h).
#pragma once

#include "exit_codes.h"

#include <string>
#include <vector>

namespace kvcapture {

using Arguments = std::vector<std::string>;

struct Command {
    const char *name;
    const char *summary;
    std::string usage;
    int (*run)(const Arguments &arguments);
};

const std::vector<Command> &Commands();

int List(const Arguments &arguments);
int Info(const Arguments &arguments);
int Status(const Arguments &arguments);
int Inputs(const Arguments &arguments);
int Configs(const Arguments &arguments);
int Grab(const Arguments &arguments);
int Stream(const Arguments &arguments);
int Camera(const Arguments &arguments);
int Setting(const Arguments &arguments);
int Trigger(const Arguments &arguments);
int Serial(const Arguments &arguments);
int Audio(const Arguments &arguments);
int Convert(const Arguments &arguments);

}  // namespace kvcapture
