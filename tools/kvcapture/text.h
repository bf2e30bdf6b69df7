// Text helpers of the tool: the library's UTF-16 names shown as UTF-8, identifiers in
// their registry form, and numbers as users type them.
#pragma once

#include <korvo/korvo.h>

#include <optional>
#include <string>

namespace kvcapture {

std::string ToUtf8(const char16_t *text);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case.
std::string FormatGuid(const GUID &id);
// The registry form, with or without braces, in either case.
std::optional<GUID> ParseGuid(const std::string &text);

// A whole decimal number, or hexadecimal with 0x, within [min, max].
std::optional<long long> ParseNumber(const std::string &text, long long min, long long max);

}  // namespace kvcapture
