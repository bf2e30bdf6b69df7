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
    std::string inf_name;
    std::string class_name;
    std::string provider;
    std::vector<std::string> files; // listed files, without the .inf itself

    // The .inf first, then the listed files.
    std::vector<std::string> all_files() const;
};

// Reads and checks the package whose .inf is at inf_path; the alternative is the
// Windows error code that says why it is no installable package.
std::variant<DriverPackage, uint32_t> read_driver_package(const std::filesystem::path &inf_path);

// A name that can only mean a file in the folder at hand: one path component, not hidden,
// no characters Windows forbids in file names. Anything else could reach outside a folder.
bool is_plain_file_name(std::string_view name);

} // namespace korvo::difx
