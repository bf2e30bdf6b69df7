// New GUIDs: random (version 4), laid out as the system's GUID record
// (uint32_t Data1; uint16_t Data2, Data3; uint8_t Data4[8], in machine byte order).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace korvo::platform {

using GuidBytes = std::array<uint8_t, 16>;

// Empty when the system has no randomness to give.
std::optional<GuidBytes> CreateGuid();

}  // namespace korvo::platform
