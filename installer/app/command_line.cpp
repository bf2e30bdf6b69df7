#include "command_line.h"

#include "build_flavour.h"
#include "exit_codes.h"
#include "messages.h"

#include <cstdio>

namespace korvo::installer {
namespace {

bool is_prefix(char c) { return c == '-' || c == ','; }

} // namespace

int argument_class(std::string_view argument)
{
    if (argument.empty() || !is_prefix(argument.front()))
        return kNotAnOption;
    const bool further_prefix = argument.find_first_of("-,", 1) != std::string_view::npos;
    return (further_prefix ? 5 : 1) + (argument.size() > 2 ? 2 : 0);
}

std::variant<Request, int> walk_arguments(std::span<char *const> arguments)
{
    Request request;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        request.last_class = argument_class(argument);
        if (request.last_class == kNotAnOption)
            continue;
        // An option's value is the next argument unless that is a short option.
        const auto take_value = [&]() -> std::optional<std::string> {
            if (i + 1 < arguments.size() && (argument_class(arguments[i + 1]) & 2))
                return arguments[++i];
            return std::nullopt;
        };
        // The second character alone chooses the option, so "-install" is "-i".
        switch (argument.size() > 1 ? argument[1] : '\0') {
        case 'p':
            std::fputs(kDeprecatedPText, stdout);
            [[fallthrough]];
        case 'i':
            request.install = true;
            if (auto value = take_value())
                request.package_path = std::move(value);
            break;
        case 'u':
            request.uninstall = true;
            if (auto value = take_value())
                request.package_path = std::move(value);
            break;
        case '?':
            print_help();
            return kExitHelp;
        case 'd':
            if (!k64BitBuild) {
                std::fputs(kDeleteRefusedText, stdout);
                return kExitDeleteRefused;
            }
            request.system_folder = take_value();
            break;
        default: // -v and unknown options are accepted and change nothing
            break;
        }
    }
    return request;
}

} // namespace korvo::installer
