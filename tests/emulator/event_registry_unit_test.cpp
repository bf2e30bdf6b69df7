// The interrupt line on its own, with its signals handed to another thread: a raise signals
// nobody until the thread it is handed to signals, the hand-over runs once per raise, and a
// line lowered meanwhile (the host took the event by then) signals nothing.
#include "bus/event_registry.h"
#include "event_fd.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using emulator::EventRegistry;

constexpr uint64_t kConnection = 7;

// An eventfd registered with the registry, and read through a copy of the registered one.
struct HostEvent {
    explicit HostEvent(EventRegistry &registry, int64_t handle) {
        EXPECT_TRUE(registry.Register(kConnection, handle, base::UniqueFd(dup(event.Fd()))));
    }
    EventFd event;
};

TEST(EventRegistry, ARaiseSignalsEveryEventAtOnceUnlessItsSignalsAreHandedOver) {
    EventRegistry registry;
    HostEvent first(registry, 1), second(registry, 2);
    registry.Raise();
    EXPECT_EQ(first.event.Take(), 1u);
    EXPECT_EQ(second.event.Take(), 1u);
    registry.Lower();

    int handOvers = 0;
    registry.DeferSignals([&] { ++handOvers; });
    registry.Raise();
    EXPECT_EQ(first.event.Take(), 0u) << "signalled before the hand-over";
    registry.HandOver();
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(first.event.Take(), 0u) << "signalled by the hand-over itself";
    registry.SignalRaised();
    EXPECT_EQ(first.event.Take(), 1u);
    EXPECT_EQ(second.event.Take(), 1u);

    registry.HandOver();
    EXPECT_EQ(handOvers, 1) << "a hand-over without a raise since the last";
    registry.SignalRaised();
    EXPECT_EQ(first.event.Take(), 0u) << "signalled twice for one raise";
}

TEST(EventRegistry, ALineLoweredBeforeTheHandedOverSignalsSignalsNothing) {
    EventRegistry registry;
    HostEvent host(registry, 1);
    registry.DeferSignals([] {});
    registry.Raise();
    registry.HandOver();
    registry.Lower();
    registry.SignalRaised();
    EXPECT_EQ(host.event.Take(), 0u);

    // Handed back: raises signal at once again.
    registry.DeferSignals(nullptr);
    registry.Raise();
    EXPECT_EQ(host.event.Take(), 1u);
}

}  // namespace
}  // namespace korvo::test
