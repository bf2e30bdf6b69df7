// Reading and writing whole files, with failures as Windows error codes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace korvo::difx {

// The whole content of a file, or the Windows error code of the failure.
std::variant<std::string, uint32_t> ReadFile(const std::filesystem::path &path);

// Creates a new file with the content; it never follows or replaces an existing name,
// so a planted link cannot redirect the write. Answers a Windows error code.
uint32_t WriteNewFile(const std::filesystem::path &path, std::string_view content);

}  // namespace korvo::difx
