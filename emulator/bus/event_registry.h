// The host events a board signals on its interrupt: eventfds received from host
// connections, kept per connection under the handle value the host named them by.
#pragma once

#include <korvo_base/unique_fd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace korvo::emulator {

class EventRegistry {
public:
    // A descriptor that is not an eventfd is refused (false).
    bool Register(uint64_t connection, int64_t handle, base::UniqueFd event);
    void Unregister(uint64_t connection, int64_t handle);
    void UnregisterAll(uint64_t connection);

    // Adds 1 to every registered event; answers how many there were.
    size_t SignalAll();

    // The DSP's interrupt line. Raising it signals every registered event once; while it
    // stays raised, an event registered later is signalled by the next Remind. A host
    // registers its event only when it starts listening, maybe after the DSP posted.
    void Raise();
    void Lower();
    void Remind();
    // Runs after each Raise (null: nothing); the board uses it to look out for the host's
    // answer.
    void OnRaise(std::function<void()> hook);

private:
    struct Registration {
        base::UniqueFd event;
        bool signalled;  // for the interrupt raised now
    };

    std::mutex mutex_;
    std::map<std::pair<uint64_t, int64_t>, Registration> events_;
    bool raised_ = false;
    std::function<void()> onRaise_;
};

}  // namespace korvo::emulator
