// The unnamed mutexes of one process, as locks Clang's thread-safety analysis follows:
// Mutex, RecursiveMutex for the few places where a thread takes a lock it already holds
// (each says why), and MutexLock, which holds either for a scope.
#pragma once

#include "platform/thread_annotations.h"

#include <mutex>

namespace korvo::platform {

class CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex &) = delete;
    Mutex &operator=(const Mutex &) = delete;

    void Lock() ACQUIRE() { mutex_.lock(); }
    void Unlock() RELEASE() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// The analysis does not know re-entry: a path that takes the lock again runs through
// interface calls it cannot follow (the application's callbacks).
class CAPABILITY("mutex") RecursiveMutex {
public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex &) = delete;
    RecursiveMutex &operator=(const RecursiveMutex &) = delete;

    void Lock() ACQUIRE() { mutex_.lock(); }
    void Unlock() RELEASE() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

template <typename Lockable>
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Lockable &mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~MutexLock() RELEASE() { mutex_.Unlock(); }
    MutexLock(const MutexLock &) = delete;
    MutexLock &operator=(const MutexLock &) = delete;

private:
    Lockable &mutex_;
};

}  // namespace korvo::platform
