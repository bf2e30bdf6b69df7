// GUIDs compared by value, and IUnknown's, inside libddraw: it has no object model of the
// library's and does not link the library that defines the named identifiers.
#pragma once

#include <korvo/korvo.h>

#include <cstring>

namespace ddraw {

inline constexpr GUID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

inline bool SameGuid(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

}  // namespace ddraw
