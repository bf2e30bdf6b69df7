// Base detection is strtoll's: values written by hand in the file ("0x10") keep working.
#include "integer_text.h"

#include <korvo_base/text.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace korvo::viewer {

int ParseIntegerText(const char16_t *text) {
    auto narrow = korvo::base::Utf16ToUtf8(text);
    if (!narrow) return 0;
    long long value = std::strtoll(narrow->c_str(), nullptr, 0);
    return int(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

std::u16string IntegerText(int value) {
    std::u16string text;
    for (char c : std::to_string(value)) text += char16_t(c);
    return text;
}

}  // namespace korvo::viewer
