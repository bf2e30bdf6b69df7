/*
 * Hands completed frames between threads in order: Put appends and wakes one waiter, Take pops the
 * oldest, and SetFlushing and Close wake every waiter so that Take returns at once.
 */
#include "frame_queue.h"

namespace korvo::gst {

bool FrameQueue::Put(const ReadyFrame &frame) {
    {
        platform::MutexLock lock(lock_);
        if (closed_) return false;
        frames_.push_back(frame);
    }
    // Notified after unlocking, so the woken Take need not wait for the lock.
    changed_.notify_one();
    return true;
}

Taken FrameQueue::Take(ReadyFrame &frame, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    platform::MutexLock lock(lock_);
    WaitableLock waitable{lock_};
    while (true) {
        if (closed_) return Taken::kClosed;
        if (flushing_) return Taken::kFlushing;
        if (!frames_.empty()) break;
        // On timeout it still answers a frame, flush or close that arrived at the deadline;
        // otherwise the loop checks again.
        if (changed_.wait_until(waitable, deadline) == std::cv_status::timeout && frames_.empty() && !flushing_ &&
            !closed_)
            return Taken::kTimedOut;
    }
    frame = frames_.front();
    frames_.pop_front();
    return Taken::kFrame;
}

void FrameQueue::SetFlushing(bool flushing) {
    {
        platform::MutexLock lock(lock_);
        flushing_ = flushing;
    }
    changed_.notify_all();
}

std::vector<ReadyFrame> FrameQueue::Close() {
    std::vector<ReadyFrame> left;
    {
        platform::MutexLock lock(lock_);
        closed_ = true;
        left.assign(frames_.begin(), frames_.end());
        frames_.clear();
    }
    changed_.notify_all();
    return left;
}

}  // namespace korvo::gst
