// Parsing .inf text into sections and lines, and looking values up with [Strings] expanded.

#include "inf_file.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace korvo::difx {
namespace {

// Strips spaces, tabs and the carriage return left by CRLF line ends. For example, "  Class =
// Net\r" becomes "Class = Net", and an all-blank line becomes empty.
std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A ';' starts a comment unless it is inside quotes.
std::string_view StripComment(std::string_view line) {
    // Each double quote flips the quoted state. So in Name = "a;b" ; note only the second ';'
    // cuts, leaving Name = "a;b".
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ';' && !quoted)
            return line.substr(0, i);
    }
    return line;
}

size_t FindUnquoted(std::string_view line, char wanted) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == wanted && !quoted)
            return i;
    }
    return std::string_view::npos;
}

}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    // ranges::equal answers false for different lengths, and each char goes through unsigned char
    // so tolower never sees a negative value.
    return std::ranges::equal(a, b,
                              [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::optional<InfFile> InfFile::Parse(std::string_view text) {
    // A leading UTF-8 byte order mark is dropped so that it cannot spoil the first header.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    InfFile inf;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = Trim(StripComment(text.substr(0, end)));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) continue;
        if (line.front() == '[') {
            // A header needs its closing bracket and at least one character inside, so "[]" fails,
            // while "[ Version ]" names Version.
            if (line.back() != ']' || line.size() < 3) return std::nullopt;
            inf.sections_.push_back({std::string(Trim(line.substr(1, line.size() - 2))), {}});
            continue;
        }
        // A key line before the first header has no section to go into, so the whole text is
        // rejected.
        if (inf.sections_.empty()) return std::nullopt;
        // The line splits at the first unquoted '=', so a value may itself hold '=' characters. A
        // line without one is kept whole as a value with an empty key.
        const auto eq = FindUnquoted(line, '=');
        if (eq == std::string_view::npos)
            inf.sections_.back().lines.push_back({"", std::string(line)});
        else
            inf.sections_.back().lines.push_back(
                {std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1)))});
    }
    return inf;
}

const InfSection *InfFile::Section(std::string_view name) const {
    // The first section with a matching name wins, and a later section of the same name is never
    // searched.
    const auto it =
        std::ranges::find_if(sections_, [&](const InfSection &s) { return EqualIgnoringCase(s.name, name); });
    return it == sections_.end() ? nullptr : &*it;
}

const std::string *InfFile::RawValue(std::string_view sectionName, std::string_view key) const {
    const auto *s = Section(sectionName);
    if (!s) return nullptr;
    const auto it =
        std::ranges::find_if(s->lines, [&](const InfLine &line) { return EqualIgnoringCase(line.key, key); });
    return it == s->lines.end() ? nullptr : &it->value;
}

std::optional<std::string> InfFile::Value(std::string_view sectionName, std::string_view key) const {
    const auto *raw = RawValue(sectionName, key);
    return raw ? std::optional(Expand(*raw)) : std::nullopt;
}

// Entries of [Strings] are used as they stand (only unquoted), so a string that names
// itself cannot loop.
std::string InfFile::Expand(std::string_view raw) const {
    std::string out;
    // For example, with Prov = "Demo" in [Strings], "%Prov% Drivers" becomes Demo Drivers. "%%"
    // becomes %, a '%' with no partner stays as it is, and an unknown %X% is kept whole.
    for (size_t i = 0; i < raw.size(); ++i) {
        const auto close = raw[i] == '%' ? raw.find('%', i + 1) : std::string_view::npos;
        if (raw[i] == '"') continue;
        if (close == std::string_view::npos) {
            out += raw[i];
            continue;
        }
        const auto token = raw.substr(i + 1, close - i - 1);
        const auto *entry = token.empty() ? nullptr : RawValue("Strings", token);
        if (token.empty())
            out += '%';
        else if (entry)
            std::ranges::copy_if(*entry, std::back_inserter(out), [](char c) { return c != '"'; });
        else
            out.append(raw.substr(i, close - i + 1));
        // Jumping to the closing '%' makes the loop resume after the token, so the text put in its
        // place is never scanned again.
        i = close;
    }
    return out;
}

}  // namespace korvo::difx
