/*
 * Implements events on eventfd counters waited on with poll. Set adds one and Reset reads the
 * counter back to zero. WaitAny polls every event's descriptor and hands each readable one to
 * Claim, which for an auto-reset event must win a read of the counter. A waiter that loses that
 * race polls again with whatever time the Deadline has left.
 */
#include "platform/event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <vector>

namespace korvo::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Time left to a wait, as poll wants it: -1 without limit.
class Deadline {
public:
    explicit Deadline(uint32_t timeoutMs)
        : infinite_(timeoutMs == kInfinite), end_(Clock::now() + std::chrono::milliseconds(timeoutMs)) {}

    // Rounds the time left up, so 0.3 ms left gives 1 rather than 0, and the last pass still
    // blocks instead of reporting a timeout early.
    int PollTimeout() const {
        if (infinite_) return -1;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

private:
    bool infinite_;
    Clock::time_point end_;
};

}  // namespace

Event::Event(Mode mode, bool initiallySignaled)
    : fd_(eventfd(initiallySignaled ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK)), mode_(mode) {
    if (!fd_) throw std::system_error(errno, std::generic_category(), "eventfd");
}

bool Event::Set() {
    uint64_t one = 1;
    // A full counter is already signalled, so EAGAIN is success too.
    return write(fd(), &one, sizeof one) == sizeof one || errno == EAGAIN;
}

// Reading an eventfd empties its counter; EAGAIN from the non-blocking descriptor means it was
// already zero.
bool Event::Reset() {
    uint64_t count;
    return read(fd(), &count, sizeof count) == sizeof count || errno == EAGAIN;
}

// The read fails with EAGAIN when another waiter emptied the counter first.
bool Event::Claim() {
    if (manualReset()) return true;
    uint64_t count;
    return read(fd(), &count, sizeof count) == sizeof count;
}

WaitResult Event::Wait(uint32_t timeoutMs) {
    Event *self = this;
    return WaitAny(std::span<Event *const>(&self, 1), timeoutMs).result;
}

WaitAnyResult WaitAny(std::span<Event *const> events, uint32_t timeoutMs) {
    if (events.empty()) return {WaitResult::Failed, 0};
    std::vector<pollfd> fds;
    fds.reserve(events.size());
    for (Event *event : events) fds.push_back({event->fd(), POLLIN, 0});

    Deadline deadline(timeoutMs);
    for (;;) {
        int timeout = deadline.PollTimeout();
        int ready = poll(fds.data(), fds.size(), timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return {WaitResult::Failed, 0};
        }
        // Scanning in index order is what makes the lowest signalled index win.
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents & (POLLERR | POLLNVAL)) return {WaitResult::Failed, i};
            if ((fds[i].revents & POLLIN) && events[i]->Claim()) return {WaitResult::Signaled, i};
        }
        // Another waiter took the auto-reset signal that woke us: wait on for the time left.
        if (timeout == 0) return {WaitResult::Timeout, 0};
    }
}

}  // namespace korvo::platform
