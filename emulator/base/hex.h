// Hexadecimal text of numbers for messages and command output: "0x" and at least
// `digits` digits.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace korvo::emulator {

inline std::string Hex(uint32_t value, int digits) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%0*x", digits, value);
    return text.data();
}

}  // namespace korvo::emulator
