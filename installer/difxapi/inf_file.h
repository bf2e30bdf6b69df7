// .inf files: the sections, keys and values a driver package is described by.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvo::difx {

// One line of a section: "key = value", or a bare value with an empty key.
struct InfLine {
    std::string key;
    std::string value;
};

struct InfSection {
    std::string name;
    std::vector<InfLine> lines;
};

// The sections and lines of an .inf file, as written (comments and blank lines dropped).
// Section and key names compare without regard to case, as Windows does.
class InfFile {
public:
    // nullopt when the text is not an .inf: a line outside any section, or a malformed header.
    static std::optional<InfFile> Parse(std::string_view text);

    const InfSection *Section(std::string_view name) const;
    const std::vector<InfSection> &Sections() const { return sections_; }

    // The value of a key with its quotes removed and %name% tokens replaced from [Strings].
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

private:
    const std::string *RawValue(std::string_view section, std::string_view key) const;
    std::string Expand(std::string_view raw) const;

    std::vector<InfSection> sections_;
};

bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace korvo::difx
