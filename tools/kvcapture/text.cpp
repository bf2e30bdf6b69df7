#include "text.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace kvcapture {

std::string ToUtf8(const char16_t *text) {
    std::string out;
    for (; *text; ++text) {
        char32_t c = *text;
        if (c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*++text) - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;  // an unpaired surrogate is only shown
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string FormatGuid(const GUID &id) {
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1, id.Data2,
                  id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                  id.Data4[7]);
    return text;
}

std::optional<GUID> ParseGuid(const std::string &text) {
    std::string bare = text;
    if (bare.size() == 38 && bare.front() == '{' && bare.back() == '}') bare = bare.substr(1, 36);
    if (bare.size() != 36) return std::nullopt;
    std::string digits;
    for (size_t i = 0; i < bare.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (bare[i] == '-')) return std::nullopt;
        if (dash) continue;
        if (!std::isxdigit(static_cast<unsigned char>(bare[i]))) return std::nullopt;
        digits += bare[i];
    }
    auto field = [&](size_t at, size_t length) { return std::strtoul(digits.substr(at, length).c_str(), nullptr, 16); };
    GUID id{};
    id.Data1 = uint32_t(field(0, 8));
    id.Data2 = uint16_t(field(8, 4));
    id.Data3 = uint16_t(field(12, 4));
    for (size_t i = 0; i < 8; ++i) id.Data4[i] = uint8_t(field(16 + 2 * i, 2));
    return id;
}

std::optional<long long> ParseNumber(const std::string &text, long long min, long long max) {
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char *digits = text.c_str() + (hex ? 2 : 0);
    if (!std::isxdigit(static_cast<unsigned char>(*digits))) return std::nullopt;  // no sign, no space
    char *end = nullptr;
    errno = 0;
    long long value = std::strtoll(digits, &end, hex ? 16 : 10);
    if (*end || errno == ERANGE || value < min || value > max) return std::nullopt;
    return value;
}

}  // namespace kvcapture
