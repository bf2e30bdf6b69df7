// The time the host gives the DSP, and frame times from DSP ticks.
#include "board/time_sync.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

using korvo::FrameTimeFromTick;
using korvo::MakeSetTimeBlock;

// FileTime converts UTC calendar fields to ticks of 100 ns from the kUnixEpochAsFileTime epoch.
// timegm gives seconds since 1970, multiplied by 10,000,000. The epoch offset is added, then
// milliseconds times 10,000.
uint64_t FileTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return uint64_t(timegm(&parts)) * 10000000 + korvo::platform::kUnixEpochAsFileTime + uint64_t(millisecond) * 10000;
}

// Date packs the day into bits 0–7, the month into bits 8–15 and the year from bit 16 up, e.g.
// Date(2026, 12, 31) = 31 | 12 << 8 | 2026 << 16.
uint32_t Date(int year, int month, int day) { return uint32_t(day) | uint32_t(month) << 8 | uint32_t(year) << 16; }

TEST(TimeSync, BlockCarriesTodayTomorrowAndMilliseconds) {
    struct Case {
        uint64_t now;
        uint32_t today, tomorrow, milliseconds;
    };
    // The cases cover a year rollover, a leap day (2028-02-28 rolls to 02-29) and midday;
    // 12:30:05.007 is 45005 s * 1000 + 7 = 45005007 ms.
    const Case cases[] = {
        {FileTime(2026, 12, 31, 23, 59, 58, 250), Date(2026, 12, 31), Date(2027, 1, 1), 86398250},
        {FileTime(2028, 2, 28, 0, 0, 0, 0), Date(2028, 2, 28), Date(2028, 2, 29), 0},
        {FileTime(2026, 6, 15, 12, 30, 5, 7), Date(2026, 6, 15), Date(2026, 6, 16), 45005007},
    };
    for (const Case &c : cases) {
        auto block = MakeSetTimeBlock(c.now);
        EXPECT_EQ(block.today, c.today);
        EXPECT_EQ(block.tomorrow, c.tomorrow);
        EXPECT_EQ(block.millisecondsSinceMidnight, c.milliseconds);
    }
}

TEST(TimeSync, FrameTimesFollowTheTickDistance) {
    // As the expected values show, each tick is worth 10,000 units: 100 ticks ahead adds 1,000,000
    // and 100 behind subtracts it. 0x10 - 0xFFFFFFF0 modulo 2^32 is 32 ticks, or 320,000.
    EXPECT_EQ(FrameTimeFromTick(5000000, 1000, 1100), 5000000u + 1000000u);
    EXPECT_EQ(FrameTimeFromTick(5000000, 1000, 900), 5000000u - 1000000u);
    EXPECT_EQ(FrameTimeFromTick(5000000, 0xFFFFFFF0, 0x10), 5000000u + 320000u);  // the tick wrapped
}

}  // namespace
