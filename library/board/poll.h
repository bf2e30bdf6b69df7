// Waiting for the DSP: look, and when it has not answered yet sleep at most 1 ms, waking
// early as soon as the board says it has answered something. Time-outs are measured on
// the millisecond tick count.
#pragma once

#include "driver/kernel_interface.h"
#include "platform/clock.h"

namespace korvo {

enum class PollResult { Done, TimedOut, Failed };

// Calls `check` until it reports done or failure, or until more than `timeoutMs` have
// passed. `check` returns PollResult::Done, Failed, or TimedOut meaning "not yet".
template <typename Check>
PollResult PollUntil(IKernelInterface &channel, uint32_t timeoutMs, Check check) {
    constexpr uint32_t kLookIntervalMs = 1;
    const uint32_t start = platform::TickCount();
    for (;;) {
        // Read before looking: an answer that comes after the look moves the count.
        const uint32_t seen = channel.BoardChangeCount();
        PollResult result = check();
        if (result != PollResult::TimedOut) return result;
        if (platform::TickCount() - start > timeoutMs) return PollResult::TimedOut;
        channel.WaitForBoardChange(seen, kLookIntervalMs);
    }
}

}  // namespace korvo
