// A brief look at memory that another thread or process is about to change, before going to
// sleep on it. The host and the emulated board answer each other within microseconds while
// both are awake, and a look that finds the answer costs far less than a sleep and a wake-up
// (two context switches and a system call on each side). The look turns with the processor's
// pause hint and reads the clock only once every few turns: a clock read costs as much as the
// look itself, and reading it on every turn made the look mostly clock reading.
#pragma once

#include <chrono>

namespace korvo::base {

inline void PauseHint() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#endif
}

// Calls `changed` until it answers true or about `duration` has passed; answers its last
// answer.
template <typename Changed>
bool LookBriefly(std::chrono::nanoseconds duration, Changed changed) {
    constexpr int kTurnsPerClockRead = 16;
    const auto until = std::chrono::steady_clock::now() + duration;
    for (;;) {
        for (int turn = 0; turn < kTurnsPerClockRead; ++turn) {
            if (changed()) return true;
            PauseHint();
        }
        if (std::chrono::steady_clock::now() >= until) return changed();
    }
}

}  // namespace korvo::base
