// When the board reported its recent frames: for each frame-done event handed to the DSP, the
// surface, the input's frame number and the moment on the machine's monotonic clock
// (CLOCK_MONOTONIC, which every process reads alike), so that a host can time the way from a
// finished frame to its own callback. Keeps the last kCapacity frames of the board.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace korvo::emulator {

struct FrameTime {
    uint32_t surfaceId;
    uint32_t frameNumber;
    std::chrono::steady_clock::time_point reported;
};

class FrameLog {
public:
    static constexpr size_t kCapacity = 16384;

    void Add(const FrameTime &frame);
    // Oldest first.
    std::vector<FrameTime> Recent() const;

private:
    mutable std::mutex mutex_;       // a leaf
    std::vector<FrameTime> frames_;  // a ring once full; `next_` is the oldest then
    size_t next_ = 0;
};

}  // namespace korvo::emulator
