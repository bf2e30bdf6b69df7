#include "bus/doorbell_watcher.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <ctime>

namespace korvo::emulator {
namespace {

// How long to look for the next ring before sleeping; longer when a ring is expected.
constexpr auto kSpin = std::chrono::microseconds(50);
constexpr auto kExpectedSpin = std::chrono::microseconds(200);
// Bounds each sleep so that a stop request never waits long.
constexpr timespec kSleepLimit{0, 100'000'000};

// Shared (not private) futex operations: the host rings from another process.
void FutexWait(uint32_t *word, uint32_t expected) {
    syscall(SYS_futex, word, FUTEX_WAIT, expected, &kSleepLimit, nullptr, 0);
}

void FutexWakeAll(uint32_t *word) { syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0); }

}  // namespace

DoorbellWatcher::DoorbellWatcher(RegisterFile &registers, std::function<void()> onRing)
    : registers_(registers), onRing_(std::move(onRing)), thread_([this] { Run(); }) {}

DoorbellWatcher::~DoorbellWatcher() {
    stopping_ = true;
    FutexWakeAll(registers_.DoorbellSequenceAddress());
    thread_.join();
}

void DoorbellWatcher::Run() {
    while (!stopping_) {
        // One reaction covers every write the host announced up to `seen`, also
        // those made before this thread first ran.
        uint32_t seen = registers_.DoorbellSequence().load();
        const bool expected = expecting_.exchange(false);
        onRing_();
        // A host in the middle of a handshake writes again at once: catch that
        // without a sleep; an idle board only sleeps.
        if (SpinForRing(seen, expected ? kExpectedSpin : kSpin)) continue;
        while (!stopping_ && !SleepForRing(seen)) {}
    }
}

void DoorbellWatcher::ExpectRing() {
    expecting_ = true;
    FutexWakeAll(registers_.DoorbellSequenceAddress());
}

bool DoorbellWatcher::SpinForRing(uint32_t seen, std::chrono::microseconds duration) const {
    auto sequence = registers_.DoorbellSequence();
    auto spinUntil = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < spinUntil)
        if (sequence.load() != seen) return true;
    return false;
}

bool DoorbellWatcher::SleepForRing(uint32_t seen) {
    // Announce the sleeper before the last look, so that a host that bumps the
    // sequence after that look is sure to see the sleeper and wake us.
    auto sequence = registers_.DoorbellSequence();
    auto sleepers = registers_.DoorbellSleepers();
    sleepers.fetch_add(1);
    if (sequence.load() == seen && !stopping_ && !expecting_) FutexWait(registers_.DoorbellSequenceAddress(), seen);
    sleepers.fetch_sub(1);
    return sequence.load() != seen || expecting_;
}

}  // namespace korvo::emulator
