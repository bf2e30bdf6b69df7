// Identifiers the viewer compares: GUIDs are plain records in the library's C interface, so
// they are compared byte for byte.
#pragma once

#include <korvo/korvo.h>

#include <cstring>

namespace korvo::viewer {

inline bool SameIdentifier(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

}  // namespace korvo::viewer
