// Identifiers as users type them: the registry form, with or without braces.
#pragma once

#include <korvo/korvo.h>

#include <optional>
#include <string>

namespace kvcapture {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" or the same without braces, in either case.
std::optional<GUID> ParseGuid(const std::string &text);

}  // namespace kvcapture
