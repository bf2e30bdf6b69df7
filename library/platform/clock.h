// Tick count, system and local time in the system's units.
#pragma once

#include <cstdint>

namespace korvo::platform {

// 100-ns units from 1601-01-01 to 1970-01-01.
inline constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;

// Milliseconds of the monotonic clock, wrapping at 32 bits.
uint32_t TickCount();

// 100-ns units since 1601-01-01 UTC.
uint64_t SystemTimeAsFileTime();

// The same count on the local clock: UTC moved by the local zone's offset now.
uint64_t LocalTimeAsFileTime();

// SleepMs(0) gives up the rest of the time slice.
void SleepMs(uint32_t ms);

}  // namespace korvo::platform
