/*
 * Tests Event in both reset modes. Table cases drive Set and Reset and read the state with
 * zero-timeout waits. Child processes wake blocked waits, either by writing the event's descriptor
 * directly or by calling Set. WaitAny cases fix which event wins, and which events lose their
 * signal.
 */
#include "platform/event.h"

#include "platform/clock.h"
#include "test_support.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvo::platform {
namespace {

using Mode = Event::Mode;

struct StateCase {
    Mode mode;
    bool initiallySignaled;
    std::string actions;            // 'S' Set, 'R' Reset, in order
    std::vector<WaitResult> waits;  // the answers of successive Wait(0)
};

class EventStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(EventStateTest, WaitsAnswerAsTheResetModeSays) {
    const StateCase &c = GetParam();
    Event event(c.mode, c.initiallySignaled);
    // A Set or Reset that returns false stops the case before any wait.
    for (char action : c.actions) ASSERT_TRUE(action == 'S' ? event.Set() : event.Reset());
    // Wait(0) only polls. On an auto-reset event, a Signaled answer also clears the event, so the
    // next poll answers Timeout.
    for (WaitResult expected : c.waits) EXPECT_EQ(event.Wait(0), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventStateTest,
    ::testing::Values(StateCase{Mode::AutoReset, false, "", {WaitResult::Timeout}},
                      StateCase{Mode::AutoReset, true, "", {WaitResult::Signaled, WaitResult::Timeout}},
                      // Sets do not count up: two of them release one wait.
                      StateCase{Mode::AutoReset, false, "SS", {WaitResult::Signaled, WaitResult::Timeout}},
                      StateCase{Mode::AutoReset, true, "R", {WaitResult::Timeout}},
                      StateCase{Mode::ManualReset, false, "", {WaitResult::Timeout}},
                      StateCase{Mode::ManualReset, true, "", {WaitResult::Signaled, WaitResult::Signaled}},
                      StateCase{Mode::ManualReset, false, "S", {WaitResult::Signaled, WaitResult::Signaled}},
                      StateCase{Mode::ManualReset, false, "SR", {WaitResult::Timeout}},
                      StateCase{Mode::ManualReset, true, "RS", {WaitResult::Signaled, WaitResult::Signaled}}));

// The driver side writes an 8-byte count to the descriptor it was given.
void SignalAsDriver(int fd) {
    // A short write ends the child with code 1, which shows up as a nonzero result from Join.
    uint64_t count = 1;
    if (write(fd, &count, sizeof count) != sizeof count) _exit(1);
}

TEST(EventTest, AnotherProcessWritingTheDescriptorWakesAWait) {
    for (Mode mode : {Mode::AutoReset, Mode::ManualReset}) {
        Event event(mode, false);
        test::ChildProcess driver([&](test::ChildLink &link) {
            // The child starts its sleep only after the parent releases it, so the parent is most
            // likely already blocked in Wait when the write lands.
            link.WaitRelease();
            SleepMs(20);  // most likely the parent is asleep in its wait by now
            SignalAsDriver(event.fd());
            return 0;
        });
        driver.Release();
        EXPECT_EQ(event.Wait(kInfinite), WaitResult::Signaled);
        EXPECT_EQ(driver.Join(), 0);
        // The wake consumes an auto-reset event, but a manual-reset event stays signalled.
        EXPECT_EQ(event.Wait(0), mode == Mode::AutoReset ? WaitResult::Timeout : WaitResult::Signaled);
    }
}

TEST(EventTest, AutoResetReleasesOneWaiterPerSet) {
    Event event(Mode::AutoReset, false);
    Event done(Mode::AutoReset, false);
    constexpr int kWaiters = 3;
    std::vector<std::unique_ptr<test::ChildProcess>> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.push_back(std::make_unique<test::ChildProcess>([&](test::ChildLink &) {
            if (event.Wait(kInfinite) != WaitResult::Signaled) return 1;
            return done.Set() ? 0 : 2;
        }));
    }
    // Each Set is followed by waiting for one child to report through done. If a Set released two
    // waiters, a later Set would find no waiter left, and the event would still be signalled at
    // the final poll.
    for (int i = 0; i < kWaiters; ++i) {
        ASSERT_TRUE(event.Set());
        ASSERT_EQ(done.Wait(kInfinite), WaitResult::Signaled);
    }
    for (auto &waiter : waiters) EXPECT_EQ(waiter->Join(), 0);
    EXPECT_EQ(event.Wait(0), WaitResult::Timeout);
}

struct WaitAnyCase {
    std::vector<size_t> signalled;
    WaitResult result;
    size_t index;
    std::vector<WaitResult> afterwards;  // Wait(0) on each event after the WaitAny
};

class WaitAnyTest : public ::testing::TestWithParam<WaitAnyCase> {};

TEST_P(WaitAnyTest, TheLowestSignalledEventWinsAndOnlyItIsConsumed) {
    const WaitAnyCase &c = GetParam();
    // The events mix modes so that consuming shows: an auto-reset winner reads Timeout afterwards,
    // while the manual-reset second event stays Signaled.
    Event first(Mode::AutoReset, false), second(Mode::ManualReset, false), third(Mode::AutoReset, false);
    std::vector<Event *> events = {&first, &second, &third};
    for (size_t i : c.signalled) ASSERT_TRUE(events[i]->Set());

    WaitAnyResult answer = WaitAny(events, 0);
    EXPECT_EQ(answer.result, c.result);
    // The index means something only when a wait succeeded.
    if (c.result == WaitResult::Signaled) {
        EXPECT_EQ(answer.index, c.index);
    }
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i]->Wait(0), c.afterwards[i]) << "event " << i;
}

constexpr WaitResult S = WaitResult::Signaled, T = WaitResult::Timeout;

// For example, with {0, 2} signalled, event 0 wins and is consumed, and event 2 keeps its signal.
// With {1, 2}, the manual-reset winner keeps its own signal too.
INSTANTIATE_TEST_SUITE_P(Cases, WaitAnyTest,
                         ::testing::Values(WaitAnyCase{{}, T, 0, {T, T, T}}, WaitAnyCase{{2}, S, 2, {T, T, T}},
                                           WaitAnyCase{{0, 2}, S, 0, {T, T, S}}, WaitAnyCase{{1, 2}, S, 1, {T, S, S}},
                                           WaitAnyCase{{0, 1, 2}, S, 0, {T, S, S}}));

TEST(WaitAnyTest, AnotherProcessSignallingOneEventWakesTheWait) {
    Event first(Mode::AutoReset, false), second(Mode::AutoReset, false), third(Mode::ManualReset, false);
    std::vector<Event *> events = {&first, &second, &third};
    test::ChildProcess driver([&](test::ChildLink &link) {
        link.WaitRelease();
        SleepMs(20);
        // Only the second event is written, so index 1 must win.
        SignalAsDriver(second.fd());
        return 0;
    });
    driver.Release();
    WaitAnyResult answer = WaitAny(events, kInfinite);
    EXPECT_EQ(answer.result, WaitResult::Signaled);
    EXPECT_EQ(answer.index, 1u);
    EXPECT_EQ(driver.Join(), 0);
}

TEST(WaitAnyTest, TimesOutWhenNothingIsSignalled) {
    Event event(Mode::ManualReset, false);
    std::vector<Event *> events = {&event};
    EXPECT_EQ(WaitAny(events, 30).result, WaitResult::Timeout);
}

}  // namespace
}  // namespace korvo::platform
