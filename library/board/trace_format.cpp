/*
 * Expands DSP trace entries into host text with a small printf interpreter, so board data never
 * reaches the C library as a format string. FormatTraceEntry gets the format from TraceTextCache
 * and FormatDspMessage walks through it. ParseConversion splits each conversion into a Conversion
 * record, and FormatInteger or FormatText render it through Pad. All output goes into a
 * BoundedText that silently drops whatever passes its limit. String arguments are DSP addresses
 * resolved through the same cache.
 */
#include "board/trace_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>

namespace korvo {
namespace {

constexpr size_t kLineBuffer = 4096;
constexpr std::string_view kLineEnd = "\r\n";
// Widths and precisions beyond one line would only pad what is cut anyway.
constexpr int kMaxField = int(kLineBuffer);

struct Conversion {
    bool left = false, plus = false, space = false, alternate = false, zero = false;
    int width = -1;
    int precision = -1;
    int shortness = 0;  // 1 for h, 2 for hh
    char type = 0;
};

// Appends up to a limit and drops the rest.
class BoundedText {
public:
    explicit BoundedText(size_t limit) : limit_(limit) {}
    // substr clamps to Room(), so text past the limit is dropped without error. Appends never pass
    // the limit, so Room cannot underflow.
    void Append(std::string_view text) { text_.append(text.substr(0, Room())); }
    void Repeat(char c, size_t count) { text_.append(std::min(count, Room()), c); }
    std::string Take() { return std::move(text_); }

private:
    size_t Room() const { return limit_ - text_.size(); }
    std::string text_;
    size_t limit_;
};

int ReadNumber(std::string_view format, size_t &i) {
    int value = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9')
        value = std::min(value * 10 + (format[i++] - '0'), kMaxField);
    return value;
}

// Parses what follows a '%' up to and including the conversion character; nothing when
// the format ends first.
std::optional<Conversion> ParseConversion(std::string_view format, size_t &i) {
    Conversion c;
    // Flags may repeat and come in any order. `continue` stays in the loop, and the first
    // character that is not a flag breaks out of it.
    for (; i < format.size(); ++i) {
        switch (format[i]) {
        case '-': c.left = true; continue;
        case '+': c.plus = true; continue;
        case ' ': c.space = true; continue;
        case '#': c.alternate = true; continue;
        case '0': c.zero = true; continue;
        }
        break;
    }
    c.width = ReadNumber(format, i);
    if (i < format.size() && format[i] == '.') {
        ++i;
        c.precision = ReadNumber(format, i);
    }
    for (; i < format.size() && std::string_view("hljztLq").find(format[i]) != std::string_view::npos; ++i)
        if (format[i] == 'h') c.shortness = std::min(c.shortness + 1, 2);
    // When the format ends inside a conversion, the caller copies the partial text as it stands.
    if (i >= format.size()) return std::nullopt;
    c.type = format[i++];
    return c;
}

uint32_t Narrow(const Conversion &c, uint32_t word) {
    switch (c.shortness) {
    // Signed conversions sign-extend the narrowed value: %hd of 0x0001FFFF gives -1. Unsigned ones
    // zero-extend, so %hu gives 65535.
    case 1: return c.type == 'd' || c.type == 'i' ? uint32_t(int32_t(int16_t(word))) : uint16_t(word);
    case 2: return c.type == 'd' || c.type == 'i' ? uint32_t(int32_t(int8_t(word))) : uint8_t(word);
    default: return word;
    }
}

void Pad(BoundedText &out, const Conversion &c, std::string_view prefix, std::string_view body) {
    const size_t used = prefix.size() + body.size();
    // For example, width 6 with prefix "-" and body "42" uses 3 and fills 3, giving "   -42", or
    // "-00042" with the 0 flag.
    const size_t fill = c.width > 0 && size_t(c.width) > used ? size_t(c.width) - used : 0;
    if (c.left) {
        out.Append(prefix);
        out.Append(body);
        out.Repeat(' ', fill);
    } else if (c.zero && c.precision < 0 && std::string_view("diuxXo").find(c.type) != std::string_view::npos) {
        out.Append(prefix);
        out.Repeat('0', fill);
        out.Append(body);
    } else {
        out.Repeat(' ', fill);
        out.Append(prefix);
        out.Append(body);
    }
}

void FormatInteger(BoundedText &out, const Conversion &c, uint32_t word) {
    word = Narrow(c, word);
    const bool isSigned = c.type == 'd' || c.type == 'i';
    const bool negative = isSigned && int32_t(word) < 0;
    // Negating in unsigned arithmetic gives INT32_MIN the magnitude 2147483648 without signed
    // overflow.
    const uint32_t magnitude = negative ? 0u - word : word;
    const int base = c.type == 'o' ? 8 : (c.type == 'x' || c.type == 'X') ? 16 : 10;

    // 16 characters are more than the longest result, which is 11 octal digits for 0xFFFFFFFF.
    std::array<char, 16> buffer;
    auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, base).ptr;
    std::string digits(buffer.data(), end);
    if (c.type == 'X')
        for (char &d : digits) d = char(std::toupper(static_cast<unsigned char>(d)));
    // With precision 0, a zero value prints no digits. A larger precision pads with zeros, so %.5d
    // of 42 gives 00042.
    if (c.precision == 0 && magnitude == 0) digits.clear();
    if (c.precision > int(digits.size())) digits.insert(0, size_t(c.precision) - digits.size(), '0');

    std::string_view prefix;
    if (isSigned)
        prefix = negative ? "-" : c.plus ? "+" : c.space ? " " : "";
    else if (c.alternate && magnitude != 0 && base == 16)
        prefix = c.type == 'X' ? "0X" : "0x";
    else if (c.alternate && base == 8 && (digits.empty() || digits[0] != '0'))
        digits.insert(0, 1, '0');
    Pad(out, c, prefix, digits);
}

void FormatText(BoundedText &out, const Conversion &c, std::string_view text) {
    // The precision cuts the text to at most that many bytes.
    if (c.precision >= 0) text = text.substr(0, size_t(c.precision));
    Pad(out, c, {}, text);
}

}  // namespace

std::string TraceTextCache::Text(uint32_t dspAddress) {
    if (auto known = texts_.find(dspAddress); known != texts_.end()) return known->second;
    std::array<char, kWindow> window;
    // A failed read is not cached, so a later call for the same address reads it again.
    if (Failed(board_.ReadMemory(dspAddress & ~3u, window.data(), kWindow))) return std::string(kUnreadableText);
    // The text starts at the address's offset inside the word-aligned window: address 0x1006 reads
    // from 0x1004 and skips 2 bytes, leaving 254. Without a terminator in them, all of the rest is
    // kept.
    std::string_view rest(window.data() + (dspAddress & 3u), kWindow - (dspAddress & 3u));
    std::string text(rest.substr(0, rest.find('\0')));
    return texts_.emplace(dspAddress, std::move(text)).first->second;
}

std::string FormatDspMessage(std::string_view format, std::span<const uint32_t, 4> arguments,
                             const std::function<std::string(uint32_t)> &text, size_t limit) {
    BoundedText out(limit);
    size_t next = 0;
    for (size_t i = 0; i < format.size();) {
        // With no '%' left, npos makes substr take the rest of the format and the loop ends.
        const size_t percent = format.find('%', i);
        out.Append(format.substr(i, percent - i));
        if (percent == std::string_view::npos) break;
        if (percent + 1 < format.size() && format[percent + 1] == '%') {
            out.Append("%");
            i = percent + 2;
            continue;
        }
        i = percent + 1;
        std::optional<Conversion> c = ParseConversion(format, i);
        const std::string_view written = format.substr(percent, i - percent);
        // Every conversion takes a word, known or not, so the words stay where the
        // DSP program put them.
        const size_t argument = next++;
        if (!c || argument >= arguments.size()) {
            out.Append(written);
            continue;
        }
        const uint32_t word = arguments[argument];
        switch (c->type) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o': FormatInteger(out, *c, word); break;
        case 's': FormatText(out, *c, text(word)); break;
        case 'c': {
            const char character = char(word);
            // A zero character yields empty text, so %c of 0 writes only the padding.
            FormatText(out, *c, std::string_view(&character, character ? 1 : 0));
            break;
        }
        case 'p': {
            // Eight upper-case digits, as the host library always printed a 32-bit pointer.
            char digits[9];
            std::snprintf(digits, sizeof digits, "%08X", word);
            FormatText(out, *c, digits);
            break;
        }
        default: out.Append(written);  // %n and anything unknown is shown, never performed
        }
    }
    return out.Take();
}

std::string FormatTraceEntry(const wire::TraceEntry &entry, TraceTextCache &cache) {
    // The format itself comes through the cache, so an unreadable format prints the error text as
    // the message.
    const std::string format = cache.Text(entry.format);
    std::string line = FormatDspMessage(
        format, entry.arguments, [&](uint32_t address) { return cache.Text(address); },
        kLineBuffer - kLineEnd.size() - 1);
    return line.append(kLineEnd);
}

}  // namespace korvo
