#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace korvo::difx {

// The whole content of a file, or the Windows error code of the failure.
std::variant<std::string, uint32_t> read_file(const std::filesystem::path &path);

// Creates a new file with the content; it never follows or replaces an existing name,
// so a planted link cannot redirect the write. Answers a Windows error code.
uint32_t write_new_file(const std::filesystem::path &path, std::string_view content);

} // namespace korvo::difx
