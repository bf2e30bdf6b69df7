// GUIDs in registry form: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
#pragma once

#include <korvo/korvo.h>

#include <optional>
#include <string>
#include <string_view>

namespace korvo::base {

// Upper-case hex digits, with braces.
std::string GuidText(const GUID &id);

// Braces required, hex digits of either case; empty for anything else.
constexpr std::optional<GUID> ParseGuid(std::string_view text) {
    constexpr std::string_view kShape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    if (text.size() != kShape.size()) return std::nullopt;
    uint8_t bytes[16] = {};
    int nibble = 0;
    for (size_t i = 0; i < kShape.size(); ++i) {
        char c = text[i];
        if (kShape[i] != 'X') {
            if (c != kShape[i]) return std::nullopt;
            continue;
        }
        int value = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : -1;
        if (value < 0) return std::nullopt;
        bytes[nibble / 2] = uint8_t(bytes[nibble / 2] << 4 | value);
        ++nibble;
    }
    GUID id{};
    id.Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    id.Data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    id.Data3 = uint16_t(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) id.Data4[i] = bytes[8 + i];
    return id;
}

// For identifiers written in the code: a malformed one does not compile.
consteval GUID GuidLiteral(std::string_view text) {
    auto id = ParseGuid(text);
    if (!id) throw "malformed GUID";
    return *id;
}

}  // namespace korvo::base
