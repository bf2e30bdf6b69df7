// The local time as the DSP program takes it, so that it can stamp frames in its own ticks.
#pragma once

#include <cstdint>

namespace korvo {

struct SetTimeBlock {
    uint32_t today;     // day in bits 0-7, month in 8-15, year in 16-31
    uint32_t tomorrow;  // the same for local time plus one day
    uint32_t millisecondsSinceMidnight;
};
static_assert(sizeof(SetTimeBlock) == 12);

// `localFileTime`: local time in 100-ns units since 1601-01-01.
SetTimeBlock MakeSetTimeBlock(uint64_t localFileTime);

// The host time of a DSP tick: the time base plus the tick's distance from the tick base,
// taken as a signed 32-bit number of milliseconds.
inline uint64_t FrameTimeFromTick(uint64_t timeBase, uint32_t tickBase, uint32_t tick) {
    return timeBase + uint64_t(int64_t(int32_t(tick - tickBase)) * 10000);
}

}  // namespace korvo
