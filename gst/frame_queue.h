// The frames the board has completed and the streaming thread has not yet taken: the
// destination callback (on the library's service thread) puts each kept destination here,
// and korvosrc's create takes them in order. It never holds more than the destinations there
// are, since each entry is a destination the board cannot write until it is given back.
#pragma once

#include "platform/mutex.h"

#include <korvo/korvo.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <vector>

namespace korvo::gst {

// A completed frame, still locked away from the board.
struct ReadyFrame {
    KvHandle destination = 0;
    uint64_t boardTime = 0;  // 100 ns units, the library's frame time
    uint32_t frameNumber = 0;
    uint32_t drops = 0;  // frames the board dropped on these destinations since they were connected
};

enum class Taken { kFrame, kFlushing, kClosed, kTimedOut };

class FrameQueue {
public:
    FrameQueue() = default;
    FrameQueue(const FrameQueue &) = delete;
    FrameQueue &operator=(const FrameQueue &) = delete;

    // False once closed: the caller gives the destination back to the board itself.
    bool Put(const ReadyFrame &frame) EXCLUDES(lock_);
    // Waits up to `limit` for the oldest frame; returns at once while flushing or closed.
    Taken Take(ReadyFrame &frame, std::chrono::milliseconds limit) EXCLUDES(lock_);
    // While flushing, Take returns kFlushing at once (the element's unlock).
    void SetFlushing(bool flushing) EXCLUDES(lock_);
    // No frame is put from now on; answers those that were never taken.
    std::vector<ReadyFrame> Close() EXCLUDES(lock_);

private:
    // std::condition_variable_any waits on any lock with lock() and unlock(): this one
    // gives it the annotated mutex, which the waiting function holds, as far as the analysis
    // is concerned, all the while.
    struct WaitableLock {
        platform::Mutex &mutex;
        void lock() NO_THREAD_SAFETY_ANALYSIS { mutex.Lock(); }
        void unlock() NO_THREAD_SAFETY_ANALYSIS { mutex.Unlock(); }
    };

    platform::Mutex lock_;
    std::condition_variable_any changed_;
    std::deque<ReadyFrame> frames_ GUARDED_BY(lock_);
    bool flushing_ GUARDED_BY(lock_) = false;
    bool closed_ GUARDED_BY(lock_) = false;
};

}  // namespace korvo::gst
