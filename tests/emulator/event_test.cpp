// Interrupt events: the host registers an eventfd; the board's interrupt signals it.
#include "device_client.h"
#include "dsp_host.h"
#include "emulator_process.h"
#include "event_fd.h"

#include <korvo_base/unique_fd.h>
#include <korvo_wire/mailbox.h>
#include <korvo_wire/models.h>
#include <korvo_wire/requests.h>

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

// Attaches the eventfd to the request as a passed descriptor, expects no reply data, and returns
// only the error code.
uint32_t SetEvent64(DeviceClient &client, int fd, int64_t enable) {
    EventRecord64 record{fd, enable, {}};
    // The host passes its event along with the record, also when disabling it.
    return client.Call(IOCTL_DM642_SET_EVENT64, record, 0, std::span<const int>(&fd, 1)).error;
}

uint32_t SetEvent64(DeviceClient &client, const EventFd &event, int64_t enable) {
    return SetEvent64(client, event.Fd(), enable);
}

TEST(Event, InterruptSignalsEveryRegisteredEventOfTheBoard) {
    // Two connections to board 0 and one to board 1 each register their own eventfd.
    RunningEmulator emulator({"--boards", "alder:1,alder:1"});
    DeviceClient first(emulator.EndpointPath("dm642-0"));
    DeviceClient second(emulator.EndpointPath("dm642-0"));
    DeviceClient otherBoard(emulator.EndpointPath("dm642-1"));
    EventFd a, b, c;
    ASSERT_EQ(SetEvent64(first, a, 1), kErrorSuccess);
    ASSERT_EQ(SetEvent64(second, b, 1), kErrorSuccess);
    ASSERT_EQ(SetEvent64(otherBoard, c, 1), kErrorSuccess);

    // The interrupt command prints how many events it signalled: here 2, for board 0's two
    // registrations, and none on board 1, so c stays at 0.
    EXPECT_EQ(emulator.Ctl({"interrupt", "0"}).out, "2\n");
    ASSERT_TRUE(a.WaitSignalled());
    ASSERT_TRUE(b.WaitSignalled());
    // Take reads and resets the eventfd counter; 1 means exactly one signal for one interrupt.
    EXPECT_EQ(a.Take(), 1u);
    EXPECT_EQ(b.Take(), 1u);
    EXPECT_EQ(c.Take(), 0u);

    ASSERT_EQ(SetEvent64(first, a, 0), kErrorSuccess);
    // Disabling through the same connection removes a, so only b is counted and signalled.
    EXPECT_EQ(emulator.Ctl({"interrupt", "0"}).out, "1\n");
    ASSERT_TRUE(b.WaitSignalled());
    EXPECT_EQ(a.Take(), 0u);
    EXPECT_EQ(b.Take(), 1u);
}

TEST(Event, ARegistrationEndsWithItsConnection) {
    RunningEmulator emulator({"--boards", "cedar:1"});
    EventFd event;
    {
        DeviceClient client(emulator.EndpointPath("dm642-0"));
        ASSERT_EQ(SetEvent64(client, event, 1), kErrorSuccess);
        EXPECT_EQ(emulator.Ctl({"interrupt", "0"}).out, "1\n");
    }
    // Polled with WaitUntil rather than checked once, because the count must fall to 0 after the
    // connection closes.
    EXPECT_TRUE(WaitUntil([&] { return emulator.Ctl({"interrupt", "0"}).out == "0\n"; }));
}

TEST(Event, OnlyAnEventfdIsAccepted) {
    RunningEmulator emulator({"--boards", "cedar:1"});
    DeviceClient client(emulator.EndpointPath("dm642-0"));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EventRecord64 record{ends[0], 1, {}};
    // A pipe end is refused as an invalid handle, and a record sent with no descriptor at all as
    // an invalid parameter.
    EXPECT_EQ(client.Call(IOCTL_DM642_SET_EVENT64, record, 0, std::span<const int>(ends, 1)).error,
              kErrorInvalidHandle);
    EXPECT_EQ(client.Call(IOCTL_DM642_SET_EVENT64, record, 0).error, kErrorInvalidParameter);
    close(ends[0]);
    close(ends[1]);
    // Neither refused call left a registration, so the interrupt signals none.
    EXPECT_EQ(emulator.Ctl({"interrupt", "0"}).out, "0\n");
}

TEST(Event, The32BitDriverTakesTheShortRecord) {
    RunningEmulator emulator({"--boards", "birch:1", "--driver", "32"});
    DeviceClient client(emulator.EndpointPath("dm642-0"));
    EventFd event;
    int fd = event.Fd();
    // The 32-bit record carries the descriptor as a uint32_t and sets the reply size to sizeof
    // record.
    EventRecord32 record{static_cast<uint32_t>(fd), 1};
    ASSERT_EQ(client.Call(IOCTL_DM642_SET_EVENT, record, sizeof record, std::span<const int>(&fd, 1)).error,
              kErrorSuccess);
    EXPECT_EQ(emulator.Ctl({"interrupt", "0"}).out, "1\n");
    ASSERT_TRUE(event.WaitSignalled());
    EXPECT_EQ(event.Take(), 1u);
}

// A careless host: its event blocks writers and its counter is as full as a write can make it,
// so that one more would wait until the host reads, which it never does.
TEST(Event, AnEventThatCannotBeSignalledIsItsHostsProblemOnly) {
    // Guest errors are logged and stderr is captured, so the message about the full event can be
    // compared at the end.
    RunningEmulator emulator({"--boards", "cedar:1", "--log", "guest-errors"}, EmulatorErrors::kCaptured);
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(kModelCedar, 1));
    EventFd healthy;
    ASSERT_EQ(SetEvent64(host.Client(), healthy, 1), kErrorSuccess);
    DeviceClient careless(emulator.EndpointPath("dm642-0"));
    // Without EFD_NONBLOCK, a write that would push the counter past 0xfffffffffffffffe, the
    // largest value an eventfd holds, blocks.
    base::UniqueFd full(eventfd(0, EFD_CLOEXEC));
    const uint64_t most = 0xfffffffffffffffe;
    ASSERT_EQ(write(full.get(), &most, sizeof most), static_cast<ssize_t>(sizeof most));
    ASSERT_EQ(SetEvent64(careless, full.get(), 1), kErrorSuccess);

    // Signalled by hand, and by the board's own interrupt.
    EXPECT_EQ(emulator.Ctl({"interrupt", "0"}).out, "2\n");
    // The healthy event is still signalled even though the other one cannot take a signal.
    ASSERT_TRUE(healthy.WaitSignalled());
    EXPECT_EQ(healthy.Take(), 1u);
    // An event posted through ctl raises the board's interrupt; TakeEvent then acknowledges it and
    // frees the mailbox.
    ASSERT_EQ(emulator.Ctl({"event", "0", "1000"}).exitCode, 0);
    ASSERT_TRUE(healthy.WaitSignalled());
    EXPECT_EQ(healthy.Take(), 1u);
    EXPECT_TRUE(host.TakeEvent());

    DeviceClient newcomer(emulator.EndpointPath("dm642-0"));
    QueryVersionRecord version{2, {}};
    // A new connection is still served, so the emulator did not stall on the full counter.
    EXPECT_EQ(newcomer.Call(IOCTL_DM642_QUERY_VERSION, version, sizeof version).error, kErrorSuccess);
    uint64_t count = 0;
    ASSERT_EQ(read(full.get(), &count, sizeof count), static_cast<ssize_t>(sizeof count));
    // The full counter reads back unchanged: the emulator neither blocked on it nor drained it.
    EXPECT_EQ(count, most) << "left as the host had it";

    EXPECT_EQ(emulator.Stop(SIGTERM), 0);
    // The whole captured stderr must equal this one line naming the descriptor and this process's
    // pid.
    EXPECT_EQ(emulator.CapturedErrors(), "korvo-emulator: dm642-0 could not signal event " +
                                             std::to_string(full.get()) + " of process " + std::to_string(getpid()) +
                                             ": its counter is full (the host does not take its events)\n");
}

}  // namespace
}  // namespace korvo::test
