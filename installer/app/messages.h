// The texts the installer prints, exactly as users and their scripts have always seen them.
#pragma once

namespace korvo::installer {

inline constexpr char kNoActionText[] =
    "\nNo action taken.  Use -"
    "?"
    " to see help.\n";
inline constexpr char kDeprecatedPText[] = "\n\n-p flag is depricated, change to -i <path>\n\n";
inline constexpr char kDeleteRefusedText[] =
    "do not use -"
    "d"
    ".\n";

void PrintHelp();

}  // namespace korvo::installer
