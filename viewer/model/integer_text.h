// Integers kept as text in the configuration file, read as a C library reads them with base
// detection: a leading 0x means hexadecimal, a leading 0 octal, anything else decimal.
#pragma once

#include <string>

namespace korvo::viewer {

// The number the text starts with (after spaces, with an optional sign), clamped to 32 bits;
// 0 when it starts with none.
int ParseIntegerText(const char16_t *text);

// Decimal text, as values are written.
std::u16string IntegerText(int value);

}  // namespace korvo::viewer
