// Events from the DSP program: one in the mailbox at a time, one interrupt each, the next
// only after the host has taken the last; and the control commands that drive the DSP.
#include "dsp_host.h"
#include "emulator_process.h"
#include "event_fd.h"

#include <korvo_wire/mailbox.h>
#include <korvo_wire/models.h>
#include <korvo_wire/requests.h>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

// Hands the board an eventfd as its interrupt event; the descriptor travels beside the record, and
// no reply bytes are asked for.
void Register(DspHost &host, const EventFd &event) {
    int fd = event.Fd();
    EventRecord64 record{fd, 1, {}};
    ASSERT_EQ(host.Client().Call(IOCTL_DM642_SET_EVENT64, record, 0, std::span<const int>(&fd, 1)).error,
              kErrorSuccess);
}

// Reads the given number of words from the event payload area; the byte count read is exactly
// words * 4, so the copy fills the vector.
std::vector<uint32_t> Payload(DspHost &host, size_t words) {
    std::vector<uint8_t> bytes = host.Read(kEventPayload, static_cast<uint32_t>(words * 4));
    std::vector<uint32_t> payload(words);
    std::memcpy(payload.data(), bytes.data(), bytes.size());
    return payload;
}

TEST(DspEvent, EventsGoOutOneAtATimeWithOneInterruptEach) {
    RunningEmulator emulator({"--boards", "cedar:1"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelCedar, 1));
    EventFd interrupt;
    Register(host, interrupt);

    // The first event carries 7 and 0x8; the second is posted at once but has to wait for the
    // first to be taken.
    ASSERT_EQ(emulator.Ctl({"event", "0", "1000", "7", "0x8"}).exitCode, 0);
    ASSERT_EQ(emulator.Ctl({"event", "0", "1001"}).exitCode, 0);
    ASSERT_TRUE(interrupt.WaitSignalled());
    // Take answers the count of signals since the last take: exactly one here.
    EXPECT_EQ(interrupt.Take(), 1u);
    EXPECT_EQ(host.Word(kEventCode), 1000u);
    // Payload words past those given read as zero.
    EXPECT_EQ(Payload(host, 3), (std::vector<uint32_t>{7, 8, 0}));
    // A zero handshake means the host has not taken this event yet.
    EXPECT_EQ(host.Word(kEventHandshake), 0u);
    EXPECT_EQ(ReadStats(emulator, 0)["events"], 1u);  // the second waits for the handshake

    // Taking the first event is what lets the program post the second one and raise a second
    // interrupt.
    ASSERT_TRUE(host.TakeEvent());
    ASSERT_TRUE(interrupt.WaitSignalled());
    EXPECT_EQ(interrupt.Take(), 1u);
    EXPECT_EQ(host.Word(kEventCode), 1001u);
    // The second event has no words, so none of the first event's 7 and 8 remain.
    EXPECT_EQ(Payload(host, 2), (std::vector<uint32_t>{0, 0}));

    ASSERT_TRUE(host.TakeEvent());
    EXPECT_EQ(ReadStats(emulator, 0)["events"], 2u);
    // Nothing is pending after the last take, so no interrupt is raised.
    EXPECT_EQ(interrupt.Take(), 0u);
}

// An event posted before registration raises nothing until the program's next doorbell, here a
// PING.
TEST(DspEvent, AnEventPostedBeforeTheHostListensReachesItAtItsNextDoorbell) {
    RunningEmulator emulator({"--boards", "birch:2"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelBirch, 2));
    ASSERT_EQ(emulator.Ctl({"event", "0", "5", "1"}).exitCode, 0);

    EventFd interrupt;
    Register(host, interrupt);
    EXPECT_EQ(interrupt.Take(), 0u);
    ASSERT_TRUE(host.Command(CMD_PING));
    ASSERT_TRUE(interrupt.WaitSignalled());
    EXPECT_EQ(interrupt.Take(), 1u);
    EXPECT_EQ(host.Word(kEventCode), uint32_t{EVT_MODEL});
    // Once only.
    ASSERT_TRUE(host.Command(CMD_PING));
    EXPECT_EQ(interrupt.Take(), 0u);
}

// With an empty error, find succeeds at position zero, so success cases check only the exit code.
struct CtlCase {
    std::vector<std::string> arguments;
    std::string error;  // empty: succeeds
};

TEST(DspEvent, ControlCommandsCheckTheirArguments) {
    RunningEmulator emulator({"--boards", "alder:1,alder:1"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelAlder, 1));
    // Three words plus 65 payload words, which the ctl refuses with its usage line.
    std::vector<std::string> tooManyWords{"event", "0", "1"};
    tooManyWords.resize(tooManyWords.size() + 65, "1");
    // Board 1 exists but was never booted; board 2 does not exist; 0x100000000 does not fit in 32
    // bits.
    const CtlCase cases[] = {
        {{"event", "0", "0xFFFFFFFF", "0xFFFFFFFF"}, ""},
        {{"event", "1", "1000"}, "board 1: no DSP program is running"},
        {{"event", "2", "1000"}, "bad board number '2'"},
        {{"event", "0", "0x100000000"}, "bad event code '0x100000000'"},
        {{"event", "0", "1", "x"}, "bad payload word 'x'"},
        {{"event", "0"}, "usage: event BOARD CODE [WORDS...]"},
        {tooManyWords, "usage: event BOARD CODE [WORDS...]"},
        {{"fault", "0", "dsp-dead"}, ""},
        {{"fault", "0", "command-hang"}, ""},
        {{"fault", "0", "clear"}, ""},
        {{"fault", "0", "melt"}, "unknown fault 'melt'"},
        {{"fault", "3", "clear"}, "bad board number '3'"},
        {{"stats", "x"}, "bad board number 'x'"},
    };
    for (const CtlCase &ctl : cases) {
        std::string shown = ::testing::PrintToString(ctl.arguments);
        Finished finished = emulator.Ctl(ctl.arguments);
        EXPECT_EQ(finished.exitCode, ctl.error.empty() ? 0 : 1) << shown;
        EXPECT_NE(finished.err.find(ctl.error), std::string::npos) << shown << " said: " << finished.err;
    }

    // Even the unbooted board reports every statistics key.
    std::map<std::string, uint64_t> stats = ReadStats(emulator, 1);
    for (const char *key : {"program_loads", "fpga_programs", "commands", "events", "running", "set_time"})
        EXPECT_EQ(stats.count(key), 1u) << key;
}

}  // namespace
}  // namespace korvo::test
