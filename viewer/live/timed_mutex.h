// A lock that can be tried for a while, as Clang's thread-safety analysis follows it. The
// capture path must never let the library's callback thread wait long for the GUI thread:
// the callback tries its locks for a bounded time and drops the frame when that runs out.
#pragma once

#include "platform/thread_annotations.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// The library's annotations have no try-lock yet; this one says that a true result means
// the object's lock is held.
#define KORVO_TRY_ACQUIRE_IF_TRUE KORVO_THREAD_ANNOTATION(try_acquire_capability(true))

namespace korvo::viewer {

//
// It is a flag under a plain mutex with a condition variable rather than std::timed_mutex:
// libstdc++'s timed wait on that one is pthread_mutex_clocklock, which ThreadSanitizer does
// not follow, so every timed take looked to it like no take at all.
class CAPABILITY("mutex") TimedMutex {
public:
    TimedMutex() = default;
    TimedMutex(const TimedMutex &) = delete;
    TimedMutex &operator=(const TimedMutex &) = delete;

    void lock() ACQUIRE() {
        std::unique_lock guard(state_);
        freed_.wait(guard, [this] { return !held_; });
        held_ = true;
    }
    // True, holding the lock, when it was free within `limit`.
    bool tryLockFor(std::chrono::milliseconds limit) KORVO_TRY_ACQUIRE_IF_TRUE {
        std::unique_lock guard(state_);
        if (!freed_.wait_for(guard, limit, [this] { return !held_; })) return false;
        held_ = true;
        return true;
    }
    void unlock() RELEASE() {
        {
            std::lock_guard guard(state_);
            held_ = false;
        }
        freed_.notify_one();
    }

private:
    std::mutex state_;
    std::condition_variable freed_;
    bool held_ = false;  // under state_
};

// Holds a TimedMutex for a scope, taken without a limit.
class SCOPED_CAPABILITY TimedMutexLock {
public:
    explicit TimedMutexLock(TimedMutex &mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~TimedMutexLock() RELEASE() { mutex_.unlock(); }
    TimedMutexLock(const TimedMutexLock &) = delete;
    TimedMutexLock &operator=(const TimedMutexLock &) = delete;

private:
    TimedMutex &mutex_;
};

}  // namespace korvo::viewer
