// The doorbell watcher on its own: every ring of the host and every expected ring of the board
// reaches it, also one that comes just as the watcher goes to sleep. Its sleep has no time
// limit, so a wake-up lost there would leave a handshake below waiting for ever; the waits'
// limit of several seconds turns that into a failure. Rings and expectations come at once, once
// the watcher has announced its sleep, and after a pause of a varying number of turns, so that
// many of them meet the watcher on its way into the sleep.
#include "base/shared_memory.h"
#include "bus/doorbell_watcher.h"
#include "bus/register_file.h"

#include <korvo_base/brief_look.h>
#include <korvo_wire/dsp_space.h>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using emulator::DoorbellWatcher;
using emulator::RegisterFile;
using emulator::SharedMemory;

constexpr int kRounds = 3000;
// Not a time the test expects anything to take: only how long a lost wake-up is waited for.
constexpr auto kLostAfter = std::chrono::seconds(10);

// Counts what the watcher runs; a test waits for the count to reach a number.
class Counter {
public:
    void Add() {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    bool WaitFor(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kLostAfter, [&] { return count_ >= count; });
    }
    int Count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

class Doorbell : public ::testing::Test {
protected:
    RegisterFile &Registers() { return registers_; }
    DoorbellWatcher &Watcher() { return watcher_; }

    // As the host rings after a register write.
    void HostRing() {
        registers_.DoorbellSequence().fetch_add(1);
        if (registers_.DoorbellSleepers().load() != 0)
            syscall(SYS_futex, registers_.DoorbellSequenceAddress(), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
    }

    // Round by round: at once, once the watcher has announced its sleep, or after some turns.
    void PaceRound(int round) {
        if (round % 3 == 1) {
            base::LookBriefly(kLostAfter, [&] { return registers_.DoorbellSleepers().load() != 0; });
        } else if (round % 3 == 2) {
            for (int turn = 0; turn < round % 97 * 8; ++turn) base::PauseHint();
        }
    }

    Counter rings_, expectations_;

private:
    SharedMemory memory_{"doorbell-test", wire::kRegisterWindowSize};
    RegisterFile registers_{memory_};
    DoorbellWatcher watcher_{0, registers_, [this] { rings_.Add(); }, [this] { expectations_.Add(); }};
};

TEST_F(Doorbell, EveryExpectedRingWakesTheWatcherAndNoneCountsAsARing) {
    ASSERT_TRUE(rings_.WaitFor(1));  // its first look, at the writes made before it ran
    for (int round = 1; round <= kRounds; ++round) {
        PaceRound(round);
        Watcher().ExpectRing();
        ASSERT_TRUE(expectations_.WaitFor(round)) << "expectation " << round << " was lost";
    }
    EXPECT_EQ(rings_.Count(), 1);
}

TEST_F(Doorbell, EveryRingOfTheHostIsReactedTo) {
    ASSERT_TRUE(rings_.WaitFor(1));
    for (int round = 1; round <= kRounds; ++round) {
        PaceRound(round);
        HostRing();
        ASSERT_TRUE(rings_.WaitFor(round + 1)) << "ring " << round << " was lost";
    }
    EXPECT_EQ(expectations_.Count(), 0);
}

}  // namespace
}  // namespace korvo::test
