/*
 * Converts between UTF-8 and UTF-16 by decoding each sequence to a code point and encoding it
 * again. Utf8ToUtf16 checks the lead byte, the length, the continuation bytes and the range
 * itself. Both UTF-16 directions share FromUtf16, which pairs surrogates, fails or substitutes on
 * a lone one, and writes the bytes through AppendUtf8.
 */
#include <korvo_base/text.h>

namespace korvo::base {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Takes a code point up to U+10FFFF. For example, U+00E9 becomes 0xC3 0xA9: the top bits go after
// the 110 marker and the low six after 10.
void AppendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Converts UTF-16 to UTF-8; an unpaired surrogate fails, or becomes `replacement` when given.
std::optional<std::string> FromUtf16(std::u16string_view text, std::optional<char32_t> replacement) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 +
        // 0x3D x 1024 + 0x200 = U+1F600, and i skips the low half.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (IsSurrogate(c)) {
            if (!replacement) return std::nullopt;
            c = *replacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Each UTF-16 unit comes from at least one byte, so the byte count bounds the output.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        size_t length;
        char32_t c;
        char32_t least;  // the smallest code point this length may carry: below it is overlong
        if (lead < 0x80) {
            length = 1, c = lead, least = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            // C0 80 decodes to 0, which is below least, so this overlong zero fails at the range
            // check.
            length = 2, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, c = lead & 0x07, least = 0x10000;
        } else {
            // Continuation bytes 0x80 to 0xBF and leads of 0xF8 and up cannot start a sequence.
            return std::nullopt;
        }
        if (length > text.size() - i) return std::nullopt;
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if (!IsContinuation(next)) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < least || c > 0x10FFFF || IsSurrogate(c)) return std::nullopt;
        // U+1F600 splits back into D83D and DE00: 0xF600 shifted right by 10 is 0x3D, and its low
        // ten bits are 0x200.
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += length;
    }
    return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) { return FromUtf16(text, std::nullopt); }

// With a replacement given, FromUtf16 never answers empty, so the dereference holds.
std::string Utf16ToUtf8Replacing(std::u16string_view text) { return *FromUtf16(text, kReplacement); }

}  // namespace korvo::base
