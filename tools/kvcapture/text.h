// Text helpers of the tool: the library's UTF-16 names, shown as UTF-8.
#pragma once

#include <string>

namespace kvcapture {

std::string ToUtf8(const char16_t *text);

}  // namespace kvcapture
