// Fuzzes the .inf reader of the driver-install library: any text is either refused or read
// into sections whose every value can be looked up and expanded.
#include "inf_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto inf = korvo::difx::InfFile::Parse(text);
    if (!inf) return 0;
    for (const auto &section : inf->Sections()) {
        // A section is found by its own name, and each key of it too. A name given to
        // sections more than once finds the first of them.
        const auto *found = inf->Section(section.name);
        if (!found || !korvo::difx::EqualIgnoringCase(found->name, section.name)) std::abort();
        if (found != &section) continue;
        for (const auto &line : section.lines)
            if (!line.key.empty() && !inf->Value(section.name, line.key)) std::abort();
    }
    return 0;
}
