#pragma once

#include <optional>
#include <string>
#include <string_view>

// Strict UTF-8 <-> UTF-16 conversion: malformed input (overlong forms, encoded or
// unpaired surrogates, values past U+10FFFF) fails instead of being patched up.
namespace korvo {

std::optional<std::u16string> utf8_to_utf16(std::string_view text);
std::optional<std::string> utf16_to_utf8(std::u16string_view text);

} // namespace korvo
