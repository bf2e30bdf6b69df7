// Numbers as people type them on command lines and in control requests.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvo::base {

// A whole decimal number, or hexadecimal after 0x or 0X, within [minimum, maximum]: no sign,
// no space, nothing after the digits; empty for anything else.
std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t minimum, uint64_t maximum);

}  // namespace korvo::base
