// The installer's command line: its options and the request they make up.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace korvo::installer {

// What the command line asked for.
struct Request {
    bool install = false;
    bool uninstall = false;
    std::optional<std::string> packagePath;   // the last value taken by -i, -p or -u
    std::optional<std::string> systemFolder;  // 64-bit build: -d, where files go after an uninstall
    int lastClass = 0;                        // class of the last argument examined as an option or not
};

inline constexpr int kNotAnOption = 2;

// 2 for an argument that is no option; 1 for an option, 5 when a further '-' or ','
// follows its prefix; 2 more for an option longer than two characters.
int ArgumentClass(std::string_view argument);

// Walks the arguments (without the program name), printing what the options print.
// -? and, in the 32-bit build, -d end the program: the alternative is its exit code.
std::variant<Request, int> WalkArguments(std::span<char *const> arguments);

}  // namespace korvo::installer
