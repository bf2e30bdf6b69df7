// The wall-clock time a recorded frame arrived, as the multi-buffer window stamps and labels it:
// the local date and time broken into fields, down to the millisecond. The clock is a function
// so that whoever builds the window can say what "now" is (tests pin it to a known time).
#pragma once

#include <cstdint>
#include <functional>

namespace korvo::viewer {

// Sixteen bits per field, in the order a frame record stores them.
struct LocalTime {
    uint16_t year;
    uint16_t month;      // 1 = January
    uint16_t dayOfWeek;  // 0 = Sunday
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
};
static_assert(sizeof(LocalTime) == 16, "a frame record keeps 16 bytes for the time");

using LocalClock = std::function<LocalTime()>;

// The system clock read in the local time zone.
LocalTime currentLocalTime();

}  // namespace korvo::viewer
