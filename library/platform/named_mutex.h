// A mutex shared by the processes of the machine under a name: recursive per thread, and
// robust: when its owner dies the next one to wait takes it, told that it was abandoned.
// It lives, like a section, while some process holds it.
#pragma once

#include "platform/shared_memory.h"
#include "platform/thread_annotations.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace korvo::platform {

enum class LockResult { Acquired, Abandoned, Timeout, Failed };

// Acquired and Abandoned both leave the caller owning the mutex.
constexpr bool Owns(LockResult result) { return result == LockResult::Acquired || result == LockResult::Abandoned; }

// A lock to the thread-safety analysis: Lock is taken to own it, as every caller takes it
// (a failed Lock leaves nothing owned, and the Unlock that follows fails harmlessly).
class CAPABILITY("named mutex") NamedMutex {
public:
    // Creates the mutex, not owned, or opens the one another process holds. Null on failure.
    static std::unique_ptr<NamedMutex> Create(const std::string &name);
    static bool Unlink(const std::string &name);

    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;
    // A mutex dropped while still owned stays with its owner, as on the system: the owner's
    // death then leaves it abandoned for the next, so its memory is kept until the process ends.
    ~NamedMutex();

    LockResult Lock() ACQUIRE();  // waits without limit
    // Owns the mutex only when Owns(result): beyond what the analysis can follow.
    LockResult TryLockFor(uint32_t timeoutMs);
    bool Unlock() RELEASE();

private:
    explicit NamedMutex(std::unique_ptr<SharedMemory> memory) : memory_(std::move(memory)) {}
    pthread_mutex_t *mutex() const { return static_cast<pthread_mutex_t *>(memory_->data()); }
    LockResult Count(LockResult result);

    std::unique_ptr<SharedMemory> memory_;
    std::atomic<int> ownedLevels_ = 0;  // locks taken through this object and not yet given back
};

}  // namespace korvo::platform
