/*
 * A ring under one mutex: Add appends until kCapacity, then overwrites the oldest entry at next_.
 */
#include "video/frame_log.h"

namespace korvo::emulator {

void FrameLog::Add(const FrameTime &frame) {
    std::lock_guard lock(mutex_);
    if (frames_.size() < kCapacity) {
        frames_.push_back(frame);
        return;
    }
    frames_[next_] = frame;
    next_ = (next_ + 1) % kCapacity;
}

std::vector<FrameTime> FrameLog::Recent() const {
    std::lock_guard lock(mutex_);
    // Before the ring fills, next_ stays 0 and this copies frames_ as it is.
    std::vector<FrameTime> recent(frames_.begin() + static_cast<std::ptrdiff_t>(next_), frames_.end());
    recent.insert(recent.end(), frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(next_));
    return recent;
}

}  // namespace korvo::emulator
