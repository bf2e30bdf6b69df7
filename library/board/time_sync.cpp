/*
 * Turns a local count of 100-ns units into the DSP's time block: today's and tomorrow's dates,
 * each packed into one word, plus milliseconds since local midnight.
 */
#include "board/time_sync.h"

#include "platform/clock.h"

#include <ctime>

namespace korvo {
namespace {

constexpr uint64_t kUnitsPerSecond = 10000000;
constexpr uint64_t kUnitsPerDay = 864000000000ULL;

std::tm BrokenDown(uint64_t fileTime) {
    // The count is already local time, so it is broken down without any zone.
    time_t seconds = time_t((fileTime - platform::kUnixEpochAsFileTime) / kUnitsPerSecond);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return parts;
}

uint32_t PackDate(const std::tm &parts) {
    return uint32_t(parts.tm_mday) | uint32_t(parts.tm_mon + 1) << 8 | uint32_t(parts.tm_year + 1900) << 16;
}

}  // namespace

SetTimeBlock MakeSetTimeBlock(uint64_t localFileTime) {
    std::tm now = BrokenDown(localFileTime);
    // The remainder within the second divided by 10000 gives whole milliseconds from 0 to 999.
    uint32_t milliseconds = uint32_t(localFileTime % kUnitsPerSecond / 10000);
    // For example, 01:02:03.456 gives (3600 + 120 + 3) * 1000 + 456 = 3723456.
    return SetTimeBlock{
        PackDate(now),
        PackDate(BrokenDown(localFileTime + kUnitsPerDay)),
        uint32_t((now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec) * 1000) + milliseconds,
    };
}

}  // namespace korvo
