// Reads the system clock once and breaks it into local fields; the milliseconds come from the
// same reading, so a stamp never mixes two instants.
#include "live/local_time.h"

#include <chrono>
#include <ctime>

namespace korvo::viewer {

LocalTime currentLocalTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm fields{};
    localtime_r(&seconds, &fields);
    return {static_cast<uint16_t>(fields.tm_year + 1900), static_cast<uint16_t>(fields.tm_mon + 1),
            static_cast<uint16_t>(fields.tm_wday),        static_cast<uint16_t>(fields.tm_mday),
            static_cast<uint16_t>(fields.tm_hour),        static_cast<uint16_t>(fields.tm_min),
            static_cast<uint16_t>(fields.tm_sec),         static_cast<uint16_t>(milliseconds)};
}

}  // namespace korvo::viewer
