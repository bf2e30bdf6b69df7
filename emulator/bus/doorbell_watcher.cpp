#include "bus/doorbell_watcher.h"

#include "base/thread_name.h"

#include <korvo_base/brief_look.h>
#include <korvo_wire/dsp_space.h>

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <string>

namespace korvo::emulator {
namespace {

// How long to look for the next ring before sleeping: after a ring, for the host's next write
// of the same exchange (the command after an event's handshake, the next command); longer
// after an interrupt, for the host to wake up and take the event.
constexpr auto kSpin = std::chrono::microseconds(50);
constexpr auto kExpectedSpin = std::chrono::microseconds(200);
// Shared (not private) futex operations: the host rings from another process. The sleep has no
// time limit: whatever should wake the watcher moves the sequence first (a ring, an expected
// ring, a stop), so no wake-up is lost between the last look and the sleep.
void FutexWait(uint32_t *word, uint32_t expected) {
    syscall(SYS_futex, word, FUTEX_WAIT, expected, nullptr, nullptr, 0);
}

void FutexWakeAll(uint32_t *word) { syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0); }

bool HostRang(uint32_t now, uint32_t seen) { return ((now ^ seen) & wire::kHostRingMask) != 0; }

}  // namespace

DoorbellWatcher::DoorbellWatcher(unsigned board, RegisterFile &registers, std::function<void()> onRing,
                                 std::function<void()> onExpect)
    : registers_(registers), onRing_(std::move(onRing)), onExpect_(std::move(onExpect)), thread_([this] { Run(); }) {
    NameThread(thread_, "doorbell " + std::to_string(board));
    // A board's DSP answers whatever the host's processors do. Where it may (the library's
    // service thread may too), the watcher takes the service thread's real-time priority: the
    // host it wakes then goes to the other processor instead of putting the watcher aside
    // until the host sleeps again, and ordinary work never delays an answer. Its looks are
    // short and end in a sleep; elsewhere it stays an ordinary thread.
    sched_param serviceThreadPriority{(sched_get_priority_min(SCHED_FIFO) + sched_get_priority_max(SCHED_FIFO)) / 2};
    pthread_setschedparam(thread_.native_handle(), SCHED_FIFO, &serviceThreadPriority);
}

DoorbellWatcher::~DoorbellWatcher() {
    stopping_ = true;
    Wake();
    thread_.join();
}

void DoorbellWatcher::Run() {
    auto sequence = registers_.DoorbellSequence();
    uint32_t seen = sequence.load();
    // Every write the host made before this thread first ran.
    onRing_();
    auto look = kSpin;
    while (!stopping_) {
        // Read before reacting: a ring during the reaction moves the sequence past `now`.
        const uint32_t now = sequence.load();
        // A wake of the board's own is no ring: there is nothing to react to, and a pass over
        // the registers would only delay signalling the host.
        if (HostRang(now, seen)) {
            onRing_();
            look = kSpin;
        }
        seen = now;
        if (expecting_.exchange(false)) {
            onExpect_();
            look = kExpectedSpin;
        }
        // A host in the middle of an exchange writes again at once: catch that without a
        // sleep; an idle board only sleeps.
        if (LookForChange(seen, look)) continue;
        while (!stopping_ && !SleepForChange(seen)) {}
    }
}

void DoorbellWatcher::ExpectRing() {
    // Before the wake: the watcher that sees the sequence move sees the expectation too.
    expecting_ = true;
    Wake();
}

void DoorbellWatcher::Wake() {
    // The watcher compares the sequence as it goes to sleep, so a wake-up that comes before
    // its sleep is never lost; the futex wake is needed only when it announced a sleep.
    registers_.DoorbellSequence().fetch_add(wire::kBoardWake);
    if (registers_.DoorbellSleepers().load() != 0) FutexWakeAll(registers_.DoorbellSequenceAddress());
}

bool DoorbellWatcher::LookForChange(uint32_t seen, std::chrono::microseconds duration) const {
    auto sequence = registers_.DoorbellSequence();
    return base::LookBriefly(duration, [&] { return sequence.load(std::memory_order_acquire) != seen; });
}

bool DoorbellWatcher::SleepForChange(uint32_t seen) {
    // Announce the sleeper before the last look, so that a host that bumps the
    // sequence after that look is sure to see the sleeper and wake us.
    auto sequence = registers_.DoorbellSequence();
    auto sleepers = registers_.DoorbellSleepers();
    sleepers.fetch_add(1);
    if (sequence.load() == seen && !stopping_) FutexWait(registers_.DoorbellSequenceAddress(), seen);
    sleepers.fetch_sub(1);
    return sequence.load() != seen;
}

}  // namespace korvo::emulator
