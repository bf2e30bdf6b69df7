// Reading the installer's command line: which arguments are options, and what they ask for.

#include "command_line.h"

#include "build_flavour.h"
#include "exit_codes.h"
#include "messages.h"

#include <cstdio>

namespace korvo::installer {
namespace {

bool IsPrefix(char c) { return c == '-' || c == ','; }

}  // namespace

int ArgumentClass(std::string_view argument) {
    if (argument.empty() || !IsPrefix(argument.front())) return kNotAnOption;
    const bool furtherPrefix = argument.find_first_of("-,", 1) != std::string_view::npos;
    return (furtherPrefix ? 5 : 1) + (argument.size() > 2 ? 2 : 0);
}

std::variant<Request, int> WalkArguments(std::span<char *const> arguments) {
    Request request;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        request.lastClass = ArgumentClass(argument);
        if (request.lastClass == kNotAnOption) continue;
        // An option's value is the next argument unless that is a short option.
        const auto takeValue = [&]() -> std::optional<std::string> {
            if (i + 1 < arguments.size() && (ArgumentClass(arguments[i + 1]) & 2)) return arguments[++i];
            return std::nullopt;
        };
        // The second character alone chooses the option, so "-install" is "-i".
        switch (argument.size() > 1 ? argument[1] : '\0') {
        case 'p': std::fputs(kDeprecatedPText, stdout); [[fallthrough]];
        case 'i':
            request.install = true;
            if (auto value = takeValue()) request.packagePath = std::move(value);
            break;
        case 'u':
            request.uninstall = true;
            if (auto value = takeValue()) request.packagePath = std::move(value);
            break;
        case '?': PrintHelp(); return kExitHelp;
        case 'd':
            if (!k64BitBuild) {
                std::fputs(kDeleteRefusedText, stdout);
                return kExitDeleteRefused;
            }
            request.systemFolder = takeValue();
            break;
        default:  // -v and unknown options are accepted and change nothing
            break;
        }
    }
    return request;
}

}  // namespace korvo::installer
