// GlobalRef: a count of references to one name held by all processes of the machine, so
// that only the first user of a board initialises it and only the last one shuts it down.
#pragma once

#include "platform/named_mutex.h"
#include "platform/named_section.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvo {

class GlobalRef {
public:
    static constexpr int32_t kFailure = int32_t(0x80000000);
    static constexpr int32_t kFirstOrLast = 2;

    explicit GlobalRef(const std::string &name);
    // The machine-wide mutex that guards the count of `name`.
    static std::string MutexName(const std::string &name) { return "GlobalRef Mutex " + name; }
    GlobalRef(const GlobalRef &) = delete;
    GlobalRef &operator=(const GlobalRef &) = delete;

    // Add or remove one reference. kFirstOrLast when this was the first reference in any
    // process (or left none), 0 otherwise, kFailure on failure. When the answer is not a
    // failure the calling thread keeps owning the mutex until it releases it.
    int32_t Increment();
    int32_t Decrement();
    // The ownership a change leaves behind depends on its answer and lasts past its return,
    // beyond what the thread-safety analysis follows: GlobalRefHold pairs the two.
    bool ReleaseMutex() NO_THREAD_SAFETY_ANALYSIS;

private:
    int32_t Change(int32_t delta) NO_THREAD_SAFETY_ANALYSIS;

    std::string name_;
    std::unique_ptr<platform::NamedMutex> mutex_;
    std::unique_ptr<platform::NamedSection> section_;
};

// Holds the reference's mutex from an Increment or Decrement to the end of its scope.
class GlobalRefHold {
public:
    explicit GlobalRefHold(GlobalRef *target) : target_(target) {}
    ~GlobalRefHold() { ReleaseHold(); }
    GlobalRefHold(const GlobalRefHold &) = delete;
    GlobalRefHold &operator=(const GlobalRefHold &) = delete;

    int32_t Increment();
    int32_t Decrement();
    // 0, or kFailure without a target or mutex.
    int32_t ReleaseHold();

private:
    GlobalRef *target_;
    bool holding_ = false;
};

}  // namespace korvo
