// kvcapture: find, inspect and capture from Korvo boards on the command line.
#include "commands.h"

#include <cstdio>
#include <cstring>

namespace {

// One line per command, with its name padded to 8 columns.
void PrintHelp(FILE *out) {
    std::fprintf(out, "usage: kvcapture COMMAND [OPTIONS]\n\ncommands:\n");
    for (const auto &command : kvcapture::Commands()) std::fprintf(out, "  %-8s %s\n", command.name, command.summary);
    std::fprintf(out, "\n'kvcapture COMMAND --help' shows a command's options.\n");
}

}  // namespace

// Without a command, the usage goes to standard error and the exit code marks a bad request.
int main(int argc, char **argv) {
    if (argc < 2) {
        PrintHelp(stderr);
        return kvcapture::kExitBadRequest;
    }
    // Top-level help is a normal result, so it goes to standard output.
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        PrintHelp(stdout);
        return kvcapture::kExitDone;
    }
    for (const auto &command : kvcapture::Commands()) {
        if (std::strcmp(argv[1], command.name) != 0) continue;
        kvcapture::Arguments arguments(argv + 2, argv + argc);
        // --help or -h anywhere among the command's arguments, even after a value option, prints
        // its usage instead of running it.
        for (const auto &argument : arguments) {
            if (argument == "--help" || argument == "-h") {
                std::printf("%s\n\nusage: %s\n", command.summary, command.usage.c_str());
                return kvcapture::kExitDone;
            }
        }
        // The command's result becomes the process exit code.
        return command.run(arguments);
    }
    std::fprintf(stderr, "kvcapture: unknown command '%s'\n", argv[1]);
    PrintHelp(stderr);
    return kvcapture::kExitBadRequest;
}
