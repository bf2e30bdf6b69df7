// The help page that -? prints; the 64-bit build adds its -d.

#include "messages.h"

#include "build_flavour.h"

#include <cstdio>

namespace korvo::installer {

// Both builds name the program kvinstaller86 here.
void PrintHelp() {
    std::fputs("\n", stdout);
    std::fputs("The following options may be used with kvinstaller86.exe installer utility:\n", stdout);
    std::fputs("\n", stdout);
    // Each option is split into literals that the compiler joins, so this line prints as "  -i
    // Install from a .inf file."
    std::fputs(
        "  -"
        "i"
        "        Install from a .inf file.\n",
        stdout);
    std::fputs(
        "  -"
        "u"
        "        Uninstall from a .inf file.\n",
        stdout);
    std::fputs(
        "  -"
        "?"
        "        List this page.\n",
        stdout);
    // The -d line is printed only by the 64-bit build, which is the only build whose WalkArguments
    // accepts -d; the 32-bit build refuses it with kExitDeleteRefused.
    if (k64BitBuild)
        std::fputs(
            "  -"
            "d"
            "        Delete korvo.dll and kvdm642.sys from x64 system directories.\n",
            stdout);
    std::fputs("\n", stdout);
    std::fputs("  Use quotes \"\" when using a path that includes spaces.\n", stdout);
    std::fputs(
        "  List a file location after -"
        "i"
        " or -"
        "u"
        ".\n",
        stdout);
    std::fputs(
        "  List the x64 system folder after -"
        "d"
        ".\n",
        stdout);
    // The example quotes a path that contains spaces, as the line above tells users to do.
    std::fputs(
        "  kvinstaller86 -"
        "u"
        " \"C:\\Program Files (x86)\\Korvo\\Drivers\\alder.inf\"\n",
        stdout);
    // The -d example passes the system folder as a plain path without quotes.
    if (k64BitBuild)
        std::fputs(
            "  kvinstaller86 -"
            "d"
            " C:\\windows\\system32\n",
            stdout);
}

}  // namespace korvo::installer
