#pragma once

// The texts the installer prints, exactly as users and their scripts have always seen them.
namespace korvo::installer {

inline constexpr char kNoActionText[] = "\nNo action taken.  Use -" "?" " to see help.\n";
inline constexpr char kDeprecatedPText[] = "\n\n-p flag is depricated, change to -i <path>\n\n";
inline constexpr char kDeleteRefusedText[] = "do not use -" "d" ".\n";

void print_help();

} // namespace korvo::installer
