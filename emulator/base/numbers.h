// Strict number parsing for command lines: decimal or 0x hexadecimal, the whole text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvo::emulator {

std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t maximum);

}  // namespace korvo::emulator
