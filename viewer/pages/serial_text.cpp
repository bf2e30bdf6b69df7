// Both directions work on bytes: the camera's protocol is 8-bit.
#include "pages/serial_text.h"

#include <cstdio>

namespace korvo::viewer {
namespace {

// The value of one hexadecimal digit, or -1 for any other character; callers check for -1 before
// using it.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Space to tilde; DEL and every byte above 0x7E are escaped.
bool Printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

std::string DecodeSerialEscapes(std::string_view text) {
    std::string bytes;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i++];
        if (c != '\\') {
            bytes += c;
            continue;
        }
        // A doubled backslash gives one backslash and uses up both characters.
        if (i < text.size() && text[i] == '\\') {
            bytes += '\\';
            ++i;
            continue;
        }
        // The first place is taken whatever it holds (a trailing backslash has none).
        int value = 0;
        if (i < text.size()) {
            const int first = HexDigit(text[i++]);
            value = first < 0 ? 0 : first;
        }
        // A second digit is taken only when it is hexadecimal: "\d" gives 13, "\0d" gives 13, and
        // "\41A" gives 0x41 and then a literal 'A'.
        if (i < text.size() && HexDigit(text[i]) >= 0) value = value * 16 + HexDigit(text[i++]);
        bytes += char(value);
    }
    return bytes;
}

std::string EncodeSerialReply(std::string_view reply) {
    std::string shown;
    for (char c : reply) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes after the first zero are dropped.
        if (byte == 0) break;
        if (c == '\\') {
            shown += "\\\\";
        } else if (Printable(byte)) {
            shown += c;
        } else {
            char escape[4];
            // A backslash and two digits plus the terminator fill the four-byte buffer, so 0x0D
            // becomes "\0D".
            std::snprintf(escape, sizeof escape, "\\%02X", byte);
            shown += escape;
        }
    }
    return shown;
}

}  // namespace korvo::viewer
