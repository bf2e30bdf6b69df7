/*
 * Keeps eventfd descriptors keyed by connection and handle behind one mutex, so registration,
 * removal and signalling can come from different threads. SignalAll adds 1 to the counter of each
 * registered event.
 */
#include "event_registry.h"

#include <unistd.h>

#include <array>
#include <string>
#include <string_view>

namespace korvo::emulator {
namespace {

// Recognises an eventfd by the text of its /proc/self/fd link; readlink does not terminate the
// text, so only the returned length is compared, and a link longer than 64 bytes can never match.
bool IsEventFd(int fd) {
    std::array<char, 64> target{};
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t length = readlink(link.c_str(), target.data(), target.size());
    return length > 0 && std::string_view(target.data(), static_cast<size_t>(length)) == "anon_inode:[eventfd]";
}

}  // namespace

bool EventRegistry::Register(uint64_t connection, int64_t handle, UniqueFd event) {
    if (!event || !IsEventFd(event.Get())) return false;
    std::lock_guard lock(mutex_);
    // Registering the same connection and handle again replaces the earlier descriptor.
    events_[{connection, handle}] = std::move(event);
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
    const uint64_t one = 1;
    for (const auto &[key, event] : events_) {
        // A full counter (EAGAIN on a non-blocking event) already means "signalled".
        [[maybe_unused]] ssize_t written = write(event.Get(), &one, sizeof one);
    }
    // The count is of registered events, not of writes that succeeded.
    return events_.size();
}

}  // namespace korvo::emulator
