/*
 * Keeps a process-shared, recursive, robust pthread mutex inside a named SharedMemory object, with
 * Initialise handed to SharedMemory::Open to set the mutex up in that memory. Lock and TryLockFor
 * turn the pthread error into a LockResult through Outcome, and Count adds a level for each result
 * that owns the mutex. Unlock removes a level only when the pthread unlock succeeds, and the
 * destructor reads the remaining count.
 */
#include "platform/named_mutex.h"

#include <pthread.h>
#include <time.h>

#include <cerrno>

namespace korvo::platform {
namespace {

std::string ObjectName(const std::string &name) { return SharedMemoryName("mutex", name); }

bool Initialise(void *memory) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return false;
    bool ok = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
              pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
              pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
              pthread_mutex_init(static_cast<pthread_mutex_t *>(memory), &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return ok;
}

// EBUSY comes from trylock and ETIMEDOUT from timedlock; both mean the mutex was not given up in
// time.
LockResult Outcome(pthread_mutex_t *mutex, int error) {
    switch (error) {
    case 0: return LockResult::Acquired;
    case EOWNERDEAD:
        // The owner died holding it: whatever it guarded is the new owner's to check.
        return pthread_mutex_consistent(mutex) == 0 ? LockResult::Abandoned : LockResult::Failed;
    case ETIMEDOUT:
    case EBUSY: return LockResult::Timeout;
    default: return LockResult::Failed;
    }
}

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::Create(const std::string &name) {
    auto memory = SharedMemory::Open(ObjectName(name), sizeof(pthread_mutex_t), Initialise);
    if (!memory) return nullptr;
    return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(memory)));
}

bool NamedMutex::Unlink(const std::string &name) { return SharedMemory::Unlink(ObjectName(name)); }

NamedMutex::~NamedMutex() {
    // Releasing the pointer leaves the mapping in place, so the pthread mutex still held by its
    // owning thread stays in mapped memory.
    if (ownedLevels_ > 0) (void)memory_.release();
}

LockResult NamedMutex::Count(LockResult result) {
    if (Owns(result)) ++ownedLevels_;
    return result;
}

LockResult NamedMutex::Lock() { return Count(Outcome(mutex(), pthread_mutex_lock(mutex()))); }

LockResult NamedMutex::TryLockFor(uint32_t timeoutMs) {
    if (timeoutMs == 0) return Count(Outcome(mutex(), pthread_mutex_trylock(mutex())));
    // The deadline is on the wall clock, which the sanitizers and every C library know how
    // to wait on; a clock step during the wait moves its end.
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    // For example, 2500 ms adds 2 s and 500000000 ns; from 700000000 ns that makes 1200000000,
    // which the carry below turns into one more second and 200000000 ns.
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    return Count(Outcome(mutex(), pthread_mutex_timedlock(mutex(), &deadline)));
}

bool NamedMutex::Unlock() {
    if (pthread_mutex_unlock(mutex()) != 0) return false;
    --ownedLevels_;
    return true;
}

}  // namespace korvo::platform
