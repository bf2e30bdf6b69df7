#include "platform/clock.h"

#include "test_support.h"

#include <time.h>

#include <optional>

#include <gtest/gtest.h>

namespace korvo::platform {
namespace {

constexpr uint64_t kUnitsPerSecond = 10000000;

TEST(ClockTest, SystemFileTimeCountsFrom1601) {
    // 1970-01-01 is 369 years (89 of them leap years) after 1601-01-01.
    EXPECT_EQ(kUnixEpochAsFileTime, (369ULL * 365 + 89) * 86400 * kUnitsPerSecond);
    time_t before = time(nullptr);
    uint64_t now = SystemTimeAsFileTime();
    time_t after = time(nullptr);
    uint64_t seconds = now / kUnitsPerSecond - (369ULL * 365 + 89) * 86400;
    EXPECT_GE(seconds, static_cast<uint64_t>(before));
    EXPECT_LE(seconds, static_cast<uint64_t>(after));
}

struct ZoneCase {
    const char *tz;
    int64_t offsetSeconds;  // local minus UTC
};

// The time zone for the scope; the C library reads it anew at each change.
class ScopedZone {
public:
    explicit ScopedZone(const char *tz) : env_(std::in_place, "TZ", tz) { tzset(); }
    ~ScopedZone() {
        env_.reset();
        tzset();
    }

private:
    std::optional<test::ScopedEnv> env_;
};

class LocalTimeTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(LocalTimeTest, IsSystemTimeMovedByTheZoneOffset) {
    ScopedZone zone(GetParam().tz);
    int64_t local = static_cast<int64_t>(LocalTimeAsFileTime());
    int64_t system = static_cast<int64_t>(SystemTimeAsFileTime());
    // The two reads lie a moment apart: allow well under a second between them.
    EXPECT_NEAR(static_cast<double>(local - system), static_cast<double>(GetParam().offsetSeconds) * kUnitsPerSecond,
                0.5 * kUnitsPerSecond);
}

INSTANTIATE_TEST_SUITE_P(Cases, LocalTimeTest,
                         ::testing::Values(ZoneCase{"UTC0", 0}, ZoneCase{"<+03>-3", 3 * 3600},
                                           ZoneCase{"<-0530>5:30", -(5 * 3600 + 1800)}));

TEST(ClockTest, TickCountAdvancesAtLeastAsLongAsASleep) {
    uint32_t before = TickCount();
    SleepMs(25);
    uint32_t elapsed = TickCount() - before;  // unsigned: right across the wrap too
    EXPECT_GE(elapsed, 25u);
}

}  // namespace
}  // namespace korvo::platform
