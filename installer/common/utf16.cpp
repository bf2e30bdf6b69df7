/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. decode_utf8 reads and checks
 * one code point, and utf8_to_utf16 writes it as one or two UTF-16 units. utf16_to_utf8 joins
 * surrogate pairs back into code points, and encode_utf8 writes each one as one to four bytes.
 * Either direction stops at the first bad sequence and returns nullopt, never a partial string.
 */
#include "utf16.h"

namespace korvo {
namespace {

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Decodes one UTF-8 sequence at text[i], advancing i; nullopt when it is malformed.
std::optional<char32_t> decode_utf8(std::string_view text, size_t &i)
{
    // i moves past the lead byte before any check, so the caller must ensure i < text.size().
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
        return lead;
    int extra;
    char32_t c;
    char32_t min;
    // For example, lead 0xC3 takes this branch with c = 3; continuation 0xA9 then gives (3 << 6) |
    // 0x29 = 0xE9.
    if ((lead & 0xE0) == 0xC0) { extra = 1; c = lead & 0x1F; min = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; c = lead & 0x0F; min = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; c = lead & 0x07; min = 0x10000; }
    else return std::nullopt;
    for (; extra > 0; --extra, ++i) {
        // The bounds check makes a sequence cut off at the end of the text fail rather than read
        // past it.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    // min rejects overlong forms. For example, 0xC0 0x80 decodes to 0, which is below 0x80.
    if (c < min || c > 0x10FFFF || is_surrogate(c))
        return std::nullopt;
    return c;
}

void encode_utf8(char32_t c, std::string &out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // c is at most 0x10FFFF here, because both callers pass only valid scalar values.
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::optional<std::u16string> utf8_to_utf16(std::string_view text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = decode_utf8(text, i);
        if (!c)
            return std::nullopt;
        if (*c < 0x10000) {
            out += static_cast<char16_t>(*c);
        } else {
            // For example, U+1F600 minus 0x10000 is 0xF600, giving high unit 0xD800 + 0x3D =
            // 0xD83D and low unit 0xDC00 + 0x200 = 0xDE00.
            out += static_cast<char16_t>(0xD800 + ((*c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((*c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::optional<std::string> utf16_to_utf8(std::u16string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Only a high surrogate followed by a low one is joined; any other surrogate falls through
        // to the failure below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (is_surrogate(c)) {
            return std::nullopt;
        }
        encode_utf8(c, out);
    }
    return out;
}

} // namespace korvo
