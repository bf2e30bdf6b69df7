// Auto- and manual-reset events on an eventfd, so that another process given the
// descriptor (the driver side) can signal them by writing an 8-byte count.
#pragma once

#include <korvo_base/unique_fd.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvo::platform {

inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

enum class WaitResult { Signaled, Timeout, Failed };

class Event;

struct WaitAnyResult {
    WaitResult result;
    size_t index;  // the signalled event when result is Signaled
};

// Waits until one of the events is signalled; when several are, the lowest index wins and
// only that one is consumed. No events at all is a failure.
WaitAnyResult WaitAny(std::span<Event *const> events, uint32_t timeoutMs);

class Event {
public:
    enum class Mode { AutoReset, ManualReset };

    // Throws std::system_error when no eventfd can be made.
    Event(Mode mode, bool initiallySignaled);
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;

    bool Set();
    bool Reset();
    // An auto-reset event is consumed by the wait that sees it; a manual one stays signalled.
    WaitResult Wait(uint32_t timeoutMs);

    int fd() const { return fd_.get(); }
    bool manualReset() const { return mode_ == Mode::ManualReset; }

private:
    friend WaitAnyResult WaitAny(std::span<Event *const>, uint32_t);

    // Claims a signal that poll reported: always true for a manual event; for an auto
    // event only the waiter whose read takes the count gets it.
    bool Claim();

    base::UniqueFd fd_;
    Mode mode_;
};

}  // namespace korvo::platform
