// Driver packages as the library installs them: an .inf and the files it lists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvo::difx {

// A driver package: an .inf file and the files it lists, all in one folder.
struct DriverPackage {
    std::filesystem::path folder;
    std::string infName;
    std::string className;
    std::string provider;
    std::vector<std::string> files;  // listed files, without the .inf itself

    // The .inf first, then the listed files.
    std::vector<std::string> AllFiles() const;
};

// Reads and checks the package whose .inf is at infPath; the alternative is the
// Windows error code that says why it is no installable package.
std::variant<DriverPackage, uint32_t> ReadDriverPackage(const std::filesystem::path &infPath);

// A name that can only mean a file in the folder at hand: one path component, not hidden,
// no characters Windows forbids in file names. Anything else could reach outside a folder.
bool IsPlainFileName(std::string_view name);

}  // namespace korvo::difx
