/*
 * Parses a whole number for command lines, either decimal or hexadecimal after 0x or 0X.
 */
#include "base/numbers.h"

#include <charconv>

namespace korvo::emulator {

std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t maximum) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The end must reach the text's end, so "12ab" is refused, as are overflow and values above
    // maximum: "0x1F" with maximum 16 gives nothing.
    if (error != std::errc() || end != text.data() + text.size() || value > maximum) return std::nullopt;
    return value;
}

}  // namespace korvo::emulator
