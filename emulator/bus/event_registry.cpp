#include "bus/event_registry.h"

#include <unistd.h>

#include <array>
#include <string>
#include <string_view>

namespace korvo::emulator {
namespace {

bool IsEventFd(int fd) {
    std::array<char, 64> target{};
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t length = readlink(link.c_str(), target.data(), target.size());
    return length > 0 && std::string_view(target.data(), static_cast<size_t>(length)) == "anon_inode:[eventfd]";
}

void Signal(const base::UniqueFd &event) {
    const uint64_t one = 1;
    // A full counter (EAGAIN on a non-blocking event) already means "signalled".
    [[maybe_unused]] ssize_t written = write(event.get(), &one, sizeof one);
}

}  // namespace

bool EventRegistry::Register(uint64_t connection, int64_t handle, base::UniqueFd event) {
    if (!event || !IsEventFd(event.get())) return false;
    std::lock_guard lock(mutex_);
    events_[{connection, handle}] = {std::move(event), false};
    return true;
}

void EventRegistry::Unregister(uint64_t connection, int64_t handle) {
    std::lock_guard lock(mutex_);
    events_.erase({connection, handle});
}

void EventRegistry::UnregisterAll(uint64_t connection) {
    std::lock_guard lock(mutex_);
    std::erase_if(events_, [connection](const auto &entry) { return entry.first.first == connection; });
}

size_t EventRegistry::SignalAll() {
    std::lock_guard lock(mutex_);
    for (const auto &[key, registration] : events_) Signal(registration.event);
    return events_.size();
}

void EventRegistry::Raise() {
    std::lock_guard lock(mutex_);
    raised_ = true;
    for (auto &[key, registration] : events_) {
        Signal(registration.event);
        registration.signalled = true;
    }
    if (onRaise_) onRaise_();
}

void EventRegistry::OnRaise(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    onRaise_ = std::move(hook);
}

void EventRegistry::Lower() {
    std::lock_guard lock(mutex_);
    raised_ = false;
}

void EventRegistry::Remind() {
    std::lock_guard lock(mutex_);
    if (!raised_) return;
    for (auto &[key, registration] : events_) {
        if (registration.signalled) continue;
        Signal(registration.event);
        registration.signalled = true;
    }
}

}  // namespace korvo::emulator
