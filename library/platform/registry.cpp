/*
 * Looks up values in a text file in the registry editor's export format, named by KORVO_REGISTRY
 * or else the default path. Each lookup reads and scans the whole file. ReadFileText turns the
 * file into UTF-8. FindValue follows section headers to tell whether lines belong to the asked key
 * under HKEY_LOCAL_MACHINE, and ParseData turns a matching line's data into a number or a text.
 * The typed readers then keep only the kind they ask for.
 */
#include "platform/registry.h"

#include <korvo_base/text.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <variant>

namespace korvo::platform {
namespace {

constexpr std::string_view kDefaultPath = "/etc/korvo/korvo.reg";
constexpr std::string_view kRoot = "HKEY_LOCAL_MACHINE\\";

using Value = std::variant<uint32_t, std::string>;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::string_view Trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    // Finding a first non-space character means a last one exists too, so the length cannot
    // underflow.
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Lets "\Software\Key\" in the file match "Software\Key" when that is what is asked for.
std::string_view TrimBackslashes(std::string_view path) {
    while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    return path;
}

// Reads a quoted text with \\ and \" escapes from the front of `text`, leaving `text` after
// the closing quote.
std::optional<std::string> TakeQuoted(std::string_view &text) {
    if (text.empty() || text.front() != '"') return std::nullopt;
    std::string out;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            text.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\') {
            // A backslash at the end, or before anything but a backslash or a quote, rejects the
            // whole text; "a\"b" reads as a"b.
            if (++i == text.size() || (text[i] != '\\' && text[i] != '"')) return std::nullopt;
            c = text[i];
        }
        out.push_back(c);
    }
    return std::nullopt;
}

std::optional<uint32_t> ParseDword(std::string_view digits) {
    // At most eight hex digits, so the shifts never lose bits: "0000001f" gives 31.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        char lower = LowerAscii(c);
        int digit = lower >= '0' && lower <= '9' ? lower - '0' : lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

std::optional<Value> ParseData(std::string_view data) {
    constexpr std::string_view kDword = "dword:";
    // The size test sends a bare "dword:" on to TakeQuoted, which rejects it.
    if (data.size() > kDword.size() && EqualIgnoringCase(data.substr(0, kDword.size()), kDword)) {
        if (auto number = ParseDword(data.substr(kDword.size()))) return Value(*number);
        return std::nullopt;
    }
    // Only blank space may follow the closing quote.
    if (auto text = TakeQuoted(data); text && Trim(data).empty()) return Value(std::move(*text));
    return std::nullopt;  // deletions ("-") and the binary types
}

// The file as UTF-8 text: exports made by the registry editor are UTF-16 with a byte-order mark.
std::string ReadFileText() {
    const char *variable = std::getenv("KORVO_REGISTRY");
    // An empty variable counts as unset; a file that cannot be opened reads as no bytes, so no
    // value is found.
    std::ifstream file(variable && *variable ? std::string(variable) : std::string(kDefaultPath), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
    // UTF-16 little-endian: each pair of bytes makes one unit, a trailing odd byte is dropped, and
    // text that does not convert gives an empty string.
    if (bytes.starts_with("\xFF\xFE")) {
        std::u16string wide;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8));
        return base::Utf16ToUtf8(wide).value_or(std::string());
    }
    return bytes;
}

std::optional<Value> FindValue(std::string_view keyPath, std::string_view valueName) {
    std::istringstream lines(ReadFileText());
    std::optional<Value> found;
    bool inKey = false;
    for (std::string line; std::getline(lines, line);) {
        std::string_view text = Trim(line);
        if (text.empty() || text.front() == ';') continue;
        if (text.front() == '[') {
            // A key outside HKEY_LOCAL_MACHINE, or a deletion "[-...]", is never ours.
            std::string_view key = text.substr(1, text.size() - 2);
            inKey = text.ends_with(']') && key.size() >= kRoot.size() &&
                    EqualIgnoringCase(key.substr(0, kRoot.size()), kRoot) &&
                    EqualIgnoringCase(TrimBackslashes(key.substr(kRoot.size())), TrimBackslashes(keyPath));
            continue;
        }
        if (!inKey) continue;
        std::optional<std::string> name;
        // An "@" name matches only an empty valueName.
        if (text.front() == '@') {
            name.emplace();  // the key's default value
            text.remove_prefix(1);
        } else {
            name = TakeQuoted(text);
        }
        text = Trim(text);
        // Value names compare without regard to ASCII case, as key paths do.
        if (!name || !text.starts_with('=') || !EqualIgnoringCase(*name, valueName)) continue;
        // A later matching line replaces an earlier one, and one whose data does not parse clears
        // it, so the last line for the name decides.
        found = ParseData(Trim(text.substr(1)));
    }
    return found;
}

}  // namespace

std::optional<uint32_t> ReadRegistryDword(std::string_view keyPath, std::string_view valueName) {
    auto value = FindValue(keyPath, valueName);
    // A value of the other kind counts as absent for this reader.
    if (!value || !std::holds_alternative<uint32_t>(*value)) return std::nullopt;
    return std::get<uint32_t>(*value);
}

std::optional<std::string> ReadRegistryString(std::string_view keyPath, std::string_view valueName) {
    auto value = FindValue(keyPath, valueName);
    if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
    return std::get<std::string>(*value);
}

}  // namespace korvo::platform
