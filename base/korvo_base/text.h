// Conversions between the process's multibyte encoding (UTF-8) and UTF-16.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvo::base {

// Strict: bad or truncated sequences, overlong forms, encoded surrogates and code points
// above U+10FFFF fail the conversion.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

// Strict: an unpaired surrogate fails the conversion.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);

// For text that is only shown: an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8Replacing(std::u16string_view text);

}  // namespace korvo::base
