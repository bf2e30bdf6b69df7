#include "bus/event_registry.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace korvo::emulator {
namespace {

bool IsEventFd(int fd) {
    std::array<char, 64> target{};
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t length = readlink(link.c_str(), target.data(), target.size());
    return length > 0 && std::string_view(target.data(), static_cast<size_t>(length)) == "anon_inode:[eventfd]";
}

}  // namespace

// A host's event as the registry holds it, shared with whoever is signalling it at the moment,
// so that it stays open while they do even when its host leaves meanwhile.
//
// A write to an eventfd whose counter cannot take it blocks, unless the host made it
// non-blocking; the flag belongs to the file the host shares with us, and setting it here would
// change how the host's own reads behave. So each write is asked first whether it would wait
// (POLLOUT: the counter can take 1 more), and writes to one event go one at a time, so that no
// two pass the same check. The host alone can still fill its counter between the check and the
// write, on purpose; only its own user or root may connect, who can stop the emulator anyway.
class EventRegistry::Target {
public:
    Target(base::UniqueFd event, Complaint complaint) : event_(std::move(event)), complaint_(std::move(complaint)) {}

    void Signal() {
        std::string why;
        {
            std::lock_guard lock(writing_);
            why = Write();
            bool first = !why.empty() && !complained_;
            complained_ = !why.empty();
            if (!first) return;
        }
        if (complaint_) complaint_(why);
    }

private:
    // Empty when the event was signalled, else why not.
    std::string Write() {
        pollfd room{event_.get(), POLLOUT, 0};
        int ready;
        do ready = poll(&room, 1, 0);
        while (ready < 0 && errno == EINTR);
        if (ready < 0) return std::string("it cannot be examined: ") + std::strerror(errno);
        if (!(room.revents & POLLOUT)) return "its counter is full (the host does not take its events)";
        const uint64_t one = 1;
        ssize_t written;
        do written = write(event_.get(), &one, sizeof one);
        while (written < 0 && errno == EINTR);
        if (written < 0) return std::string("it cannot be written: ") + std::strerror(errno);
        return {};
    }

    base::UniqueFd event_;
    Complaint complaint_;
    std::mutex writing_;       // guards the write and what follows
    bool complained_ = false;  // since the last write that went through
};

bool EventRegistry::Register(uint64_t connection, int64_t handle, base::UniqueFd event, Complaint complaint) {
    if (!event || !IsEventFd(event.get())) return false;
    auto target = std::make_shared<Target>(std::move(event), std::move(complaint));
    std::lock_guard lock(mutex_);
    events_[{connection, handle}] = {std::move(target), false};
    return true;
}

void EventRegistry::Unregister(uint64_t connection, int64_t handle) {
    std::shared_ptr<Target> gone;  // closed outside the lock
    std::lock_guard lock(mutex_);
    if (auto found = events_.find({connection, handle}); found != events_.end()) {
        gone = std::move(found->second.target);
        events_.erase(found);
    }
}

void EventRegistry::UnregisterAll(uint64_t connection) {
    Targets gone;
    std::lock_guard lock(mutex_);
    std::erase_if(events_, [&](auto &entry) {
        if (entry.first.first != connection) return false;
        gone.push_back(std::move(entry.second.target));
        return true;
    });
}

void EventRegistry::SignalEach(const Targets &targets) {
    for (const std::shared_ptr<Target> &target : targets) target->Signal();
}

size_t EventRegistry::SignalAll() {
    Targets targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto &[key, registration] : events_) targets.push_back(registration.target);
    }
    SignalEach(targets);
    return targets.size();
}

void EventRegistry::Raise() {
    Targets targets;
    {
        std::lock_guard lock(mutex_);
        raised_ = true;
        for (auto &[key, registration] : events_) {
            targets.push_back(registration.target);
            registration.signalled = true;
        }
        if (deferring_) {
            waiting_.insert(waiting_.end(), targets.begin(), targets.end());
            handOverDue_ = true;
            return;
        }
    }
    SignalEach(targets);
}

void EventRegistry::DeferSignals(std::function<void()> deferTo) {
    std::lock_guard hookLock(hookMutex_);
    std::lock_guard lock(mutex_);
    deferTo_ = std::move(deferTo);
    deferring_ = deferTo_ != nullptr;
}

void EventRegistry::HandOver() {
    {
        std::lock_guard lock(mutex_);
        if (!std::exchange(handOverDue_, false)) return;
    }
    // Only when due: the hook's wake-up runs under hookMutex_, and the thread it wakes hands
    // over (nothing, mostly) as soon as it has answered the host. Not under mutex_: that thread
    // takes it at once to signal the events.
    std::lock_guard hookLock(hookMutex_);
    if (deferTo_) deferTo_();
}

void EventRegistry::SignalRaised() {
    Targets targets;
    {
        std::lock_guard lock(mutex_);
        targets.swap(waiting_);
    }
    SignalEach(targets);
}

void EventRegistry::Lower() {
    std::lock_guard lock(mutex_);
    raised_ = false;
    waiting_.clear();
}

void EventRegistry::Remind() {
    Targets targets;
    {
        std::lock_guard lock(mutex_);
        if (!raised_) return;
        for (auto &[key, registration] : events_) {
            if (registration.signalled) continue;
            targets.push_back(registration.target);
            registration.signalled = true;
        }
    }
    SignalEach(targets);
}

}  // namespace korvo::emulator
