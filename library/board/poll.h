// Waiting for the DSP: the board usually answers within microseconds, so a wait first
// looks again at once for a short while, then falls back to 1 ms sleeps. Time-outs are
// measured on the millisecond tick count.
#pragma once

#include "platform/clock.h"

#include <chrono>
#include <sched.h>

namespace korvo {

enum class PollResult { Done, TimedOut, Failed };

// Calls `check` until it reports done or failure, or until more than `timeoutMs` have
// passed. `check` returns PollResult::Done, Failed, or TimedOut meaning "not yet".
template <typename Check>
PollResult PollUntil(uint32_t timeoutMs, Check check) {
    constexpr auto kEagerPhase = std::chrono::microseconds(200);
    const uint32_t start = platform::TickCount();
    const auto eagerUntil = std::chrono::steady_clock::now() + kEagerPhase;
    for (;;) {
        PollResult result = check();
        if (result != PollResult::TimedOut) return result;
        if (platform::TickCount() - start > timeoutMs) return PollResult::TimedOut;
        if (std::chrono::steady_clock::now() < eagerUntil)
            sched_yield();
        else
            platform::SleepMs(1);
    }
}

}  // namespace korvo
