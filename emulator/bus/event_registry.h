// The host events a board signals on its interrupt: eventfds received from host
// connections, kept per connection under the handle value the host named them by.
#pragma once

#include <korvo_base/unique_fd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace korvo::emulator {

class EventRegistry {
public:
    // Hears why a host's event could not be signalled (its counter is full: the host does not
    // take its events). Called on the signalling thread, outside every lock, once until the
    // event can be signalled again.
    using Complaint = std::function<void(const std::string &why)>;

    // A descriptor that is not an eventfd is refused (false).
    bool Register(uint64_t connection, int64_t handle, base::UniqueFd event, Complaint complaint = {});
    void Unregister(uint64_t connection, int64_t handle);
    void UnregisterAll(uint64_t connection);

    // Adds 1 to every registered event; answers how many there were.
    size_t SignalAll();

    // The DSP's interrupt line. Raising it signals every registered event once; while it
    // stays raised, an event registered later is signalled by the next Remind. A host
    // registers its event only when it starts listening, maybe after the DSP posted.
    // Lowering it forgets the signals a deferred Raise left waiting: the host has taken the
    // event they were for.
    void Raise();
    void Lower();
    void Remind();
    // Hands the signals of each Raise to another thread (null: Raise signals them itself):
    // the events wait until SignalRaised, and HandOver runs `deferTo` if a Raise left any
    // waiting. The board signals the host from the thread that then looks out for the host's
    // answer, once that thread is awake, so that the answer never waits for it to wake. Whoever
    // raises the line calls HandOver once it holds no lock the woken thread needs (the DSP's).
    void DeferSignals(std::function<void()> deferTo);
    void HandOver();
    void SignalRaised();

private:
    class Target;
    using Targets = std::vector<std::shared_ptr<Target>>;
    struct Registration {
        std::shared_ptr<Target> target;
        bool signalled;  // for the interrupt raised now
    };

    // Signals each, after the registry's lock is let go: a host's event is the host's
    // business, and no other connection waits for it.
    static void SignalEach(const Targets &targets);

    // Guards the hook and is held while it runs, so that once DeferSignals(nullptr) returns
    // the hook runs no more; taken before mutex_.
    std::mutex hookMutex_;
    std::function<void()> deferTo_;
    std::mutex mutex_;  // guards what follows
    std::map<std::pair<uint64_t, int64_t>, Registration> events_;
    bool raised_ = false;
    bool deferring_ = false;  // whether Raise leaves the signals waiting
    Targets waiting_;         // signals of a deferred Raise
    bool handOverDue_ = false;
};

}  // namespace korvo::emulator
