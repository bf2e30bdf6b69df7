// A lock that can be tried for a while, as Clang's thread-safety analysis follows it. The
// capture path must never let the library's callback thread wait long for the GUI thread:
// the callback tries its locks for a bounded time and drops the frame when that runs out.
#pragma once

#include "platform/thread_annotations.h"

#include <chrono>
#include <mutex>

// The library's annotations have no try-lock yet; this one says that a true result means
// the object's lock is held.
#define KORVO_TRY_ACQUIRE_IF_TRUE KORVO_THREAD_ANNOTATION(try_acquire_capability(true))

namespace korvo::viewer {

class CAPABILITY("mutex") TimedMutex {
public:
    TimedMutex() = default;
    TimedMutex(const TimedMutex &) = delete;
    TimedMutex &operator=(const TimedMutex &) = delete;

    void lock() ACQUIRE() { mutex_.lock(); }
    // True, holding the lock, when it was free within `limit`.
    bool tryLockFor(std::chrono::milliseconds limit) KORVO_TRY_ACQUIRE_IF_TRUE { return mutex_.try_lock_for(limit); }
    void unlock() RELEASE() { mutex_.unlock(); }

private:
    std::timed_mutex mutex_;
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
