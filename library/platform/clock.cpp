/*
 * Reads the POSIX clocks and converts them: the monotonic clock to wrapping milliseconds, and the
 * real-time clock to 100-ns units since 1601, shifted by the zone's current offset for local time.
 */
#include "platform/clock.h"

#include <time.h>

#include <chrono>
#include <thread>

namespace korvo::platform {
namespace {

constexpr uint64_t kUnitsPerSecond = 10000000;

timespec Now(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return now;
}

// Example: 1 s and 500 ns after the Unix epoch is kUnixEpochAsFileTime + 10000000 + 5; nanoseconds
// below 100 are dropped.
uint64_t FileTime(const timespec &time) {
    return kUnixEpochAsFileTime + static_cast<uint64_t>(time.tv_sec) * kUnitsPerSecond +
           static_cast<uint64_t>(time.tv_nsec) / 100;
}

}  // namespace

uint32_t TickCount() {
    timespec now = Now(CLOCK_MONOTONIC);
    // The 64-bit millisecond count is cut to 32 bits, wrapping about every 49.7 days.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000);
}

uint64_t SystemTimeAsFileTime() { return FileTime(Now(CLOCK_REALTIME)); }

uint64_t LocalTimeAsFileTime() {
    timespec now = Now(CLOCK_REALTIME);
    tm local;
    // If the local zone cannot be found, the UTC count is returned unshifted.
    if (!localtime_r(&now.tv_sec, &local)) return FileTime(now);
    return FileTime(now) +
           static_cast<uint64_t>(static_cast<int64_t>(local.tm_gmtoff) * static_cast<int64_t>(kUnitsPerSecond));
}

void SleepMs(uint32_t ms) {
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace korvo::platform
