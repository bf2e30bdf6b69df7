/*
 * Reads a decimal or 0x-prefixed hexadecimal number with std::from_chars, and accepts it only if
 * every character was used and the value lies in range.
 */
#include <korvo_base/numbers.h>

#include <charconv>

namespace korvo::base {

std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t minimum, uint64_t maximum) {
    int radix = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        radix = 16;
    }
    // Empty text or a bare 0x fails here instead of reading as zero.
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, radix);
    if (error != std::errc() || end != text.data() + text.size() || value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

}  // namespace korvo::base
