// The command mailbox: the program takes each command on the doorbell, answers in the
// parameter area and clears the command word; its commands keep what they are told.
#include "dsp_host.h"
#include "emulator_process.h"

#include <korvo_wire/dsp_space.h>
#include <korvo_wire/firmware.h>
#include <korvo_wire/mailbox.h>
#include <korvo_wire/models.h>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

// The reply word the program gives for a refused command or argument; all bits are set, so it
// reads as -1 when taken as signed.
constexpr uint32_t kRefused = 0xFFFFFFFF;

// One mailbox exchange: the command, its parameter words and the exact reply expected; the reply's
// length is also how many words Command reads back.
struct Exchange {
    uint32_t command;
    std::vector<uint32_t> parameters;
    std::vector<uint32_t> reply;
};

// Lays a PeripheralBlock out as parameter words: for direction 0 the fourth field is the number of
// data values, and for any other direction it is 1. For example, writing {0x80, 0x90} from
// register 15 puts 0x90 in register 16, which a later direction-1 block reads back. The block's
// size is taken as a whole number of words.
std::vector<uint32_t> PeripheralBlockWords(uint32_t direction, uint32_t bus, uint32_t reg, std::vector<uint16_t> data) {
    PeripheralBlock block{direction, bus, reg, direction == 0 ? static_cast<uint32_t>(data.size()) : 1, {}};
    std::ranges::copy(data, block.data);
    std::vector<uint32_t> words(sizeof block / 4);
    std::memcpy(words.data(), &block, sizeof block);
    return words;
}

// The exchanges run in order on one board, so later ones check what earlier ones left behind.
TEST(DspCommand, EachCommandIsAnsweredInTheMailbox) {
    RunningEmulator emulator({"--boards", "alder:2"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelAlder, 2));
    // Adjustment replies are a status, the index and the value. Index 3 starts at 128, takes 77
    // through selector 0 and 5 through selector 2, and each keeps its own value. Index 4 stays at
    // 128, and index 0 is refused. Capture state goes 0, 1, 0 with the second capture parameter.
    // Board register 8 reads back 0x1234 and register 9 reads 0. The unknown command fits below
    // the top byte, which Send fills with the sequence.
    const Exchange exchanges[] = {
        {CMD_PING, {}, {1}},
        {CMD_GET_TICK_RATE, {}, {1}},
        {CMD_GET_TRIGGER_COUNT, {}, {16}},
        {CMD_GET_VIDEO_STATUS, {}, {1}},
        {CMD_GET_ADJUSTMENT, {0, 3, 0}, {0, 3, 128}},
        {CMD_SET_ADJUSTMENT, {0, 3, 77}, {0}},
        {CMD_SET_ADJUSTMENT, {2, 3, 5}, {0}},
        {CMD_GET_ADJUSTMENT, {0, 3, 0}, {0, 3, 77}},
        {CMD_GET_ADJUSTMENT, {2, 3, 0}, {0, 3, 5}},
        {CMD_GET_ADJUSTMENT, {0, 4, 0}, {0, 4, 128}},
        {CMD_SET_ADJUSTMENT, {0, 0, 9}, {kRefused}},
        {CMD_GET_ADJUSTMENT, {0, 0, 0}, {kRefused, 0, 0}},
        {CMD_GET_CAPTURE_STATE, {}, {0}},
        {CMD_CAPTURE, {0, 0xFFFFFFFF}, {0}},
        {CMD_GET_CAPTURE_STATE, {}, {1}},
        {CMD_CAPTURE, {0, 0}, {0}},
        {CMD_GET_CAPTURE_STATE, {}, {0}},
        {CMD_BOARD_REGISTER, {0, 8, 0x1234}, {0}},
        {CMD_BOARD_REGISTER, {1, 8, 0}, {0x1234}},
        {CMD_BOARD_REGISTER, {1, 9, 0}, {0}},
        {CMD_BOARD_REGISTER, {1, 0x10000, 0}, {kRefused}},
        {CMD_PERIPHERAL, PeripheralBlockWords(0, 1, 15, {0x80, 0x90}), {0}},
        {CMD_PERIPHERAL, PeripheralBlockWords(1, 1, 16, {}), {0x90}},
        {CMD_PERIPHERAL, PeripheralBlockWords(1, 2, 16, {}), {0}},
        {CMD_PERIPHERAL, PeripheralBlockWords(0, 6, 0, {}), {0}},
        {CMD_PERIPHERAL, PeripheralBlockWords(1, 99, 0, {}), {kRefused}},
        {CMD_SET_INPUT, std::vector<uint32_t>(36), {0}},
        {CMD_SET_SURFACE, std::vector<uint32_t>(51), {0}},  // disconnects slot 0
        {CMD_RELEASE_SURFACE, {0}, {kRefused}},
        {0x00ABCDEF, {}, {kRefused}},
    };
    // An empty reply means the DSP never cleared the command word; ASSERT stops the loop there,
    // and the failing command is shown in hex.
    for (const Exchange &exchange : exchanges) {
        std::optional<std::vector<uint32_t>> reply =
            host.Command(exchange.command, exchange.parameters, exchange.reply.size());
        ASSERT_TRUE(reply) << std::hex << exchange.command;
        EXPECT_EQ(*reply, exchange.reply) << std::hex << exchange.command;
    }
    // Refused and unknown commands count too, so the counter equals the 30 exchanges; Boot itself
    // sends no command.
    EXPECT_EQ(ReadStats(emulator, 0)["commands"], std::size(exchanges));
}

// SET_TIME's first reply word is a DSP tick, which is checked by reading the Timer2 counter just
// before and just after the command.
TEST(DspCommand, TimeAndStatisticsComeFromTheDspClock) {
    RunningEmulator emulator({"--boards", "birch:3"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelBirch, 3));
    uint32_t before = host.Registers().Read(reg::kTimer2Counter);
    const uint32_t time[] = {0x07E8010F, 0x07E80110, 45'000'000};
    std::optional<std::vector<uint32_t>> tick = host.Command(CMD_SET_TIME, time);
    uint32_t after = host.Registers().Read(reg::kTimer2Counter);
    ASSERT_TRUE(tick);
    EXPECT_GE(tick->front(), before);
    EXPECT_LE(tick->front(), after + 1);  // the register may lag the clock by one tick
    EXPECT_EQ(ReadStats(emulator, 0)["set_time"], 1u);

    // The VIDSTAT request is 16 words with 7 first; the reply starts with status 0 followed by
    // that 7.
    std::vector<uint32_t> ask(16);
    ask[0] = 7;
    std::optional<std::vector<uint32_t>> vidstat = host.Command(CMD_GET_VIDSTAT, ask, 16);
    ASSERT_TRUE(vidstat);
    EXPECT_EQ((*vidstat)[0], 0u);
    EXPECT_EQ((*vidstat)[1], 7u);
}

// With the command-hang fault the program takes the command, so its counter rises, but leaves the
// command word set.
TEST(DspCommand, AHungCommandStaysUntilTheFaultIsClearedAndTheNextCommandComes) {
    RunningEmulator emulator({"--boards", "cedar:2"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelCedar, 2));
    ASSERT_EQ(emulator.Ctl({"fault", "0", "command-hang"}).exitCode, 0);

    uint32_t word = host.Send(CMD_PING, {});
    // The counter reaching 1 is the only sign that the hung command was taken.
    ASSERT_TRUE(WaitUntil([&] { return ReadStats(emulator, 0)["commands"] == 1; }));
    EXPECT_EQ(host.Word(kCommandWord), word);
    // Another doorbell does not take it again.
    host.Ring();
    // The interrupt bit dropping shows the DSP saw the second doorbell, so the unchanged counter
    // below means it was not taken twice.
    ASSERT_TRUE(WaitUntil([&] { return (host.Registers().Read(reg::kHostDspControl) & kHostDspInterrupt) == 0; }));
    EXPECT_EQ(ReadStats(emulator, 0)["commands"], 1u);
    EXPECT_EQ(host.Word(kCommandWord), word);

    // Once the fault is cleared, a new PING carries a new sequence byte in its word and is
    // answered, which makes the count two.
    ASSERT_EQ(emulator.Ctl({"fault", "0", "clear"}).exitCode, 0);
    EXPECT_EQ(host.Command(CMD_PING), std::vector<uint32_t>{1});
    EXPECT_EQ(ReadStats(emulator, 0)["commands"], 2u);
}

// Allocations are laid end to end from 0x81000000, each rounded up to four bytes: 162802 becomes
// 162804, and 165163 becomes 165164. The two refused requests take no space, so the last buffer
// starts right after the second one.
TEST(DspCommand, AuxiliaryBuffersAreHandedOutInExternalMemory) {
    RunningEmulator emulator({"--boards", "alder:4"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelAlder, 4));
    const Exchange exchanges[] = {
        {CMD_ALLOC_AUX_BUFFER, {162802, 1, 0, 0, 0, 0, 0, 0}, {0x81000000}},
        {CMD_ALLOC_AUX_BUFFER_HD, {165163, 0, 0, 0, 0, 0, 0, 0}, {0x81000000 + 162804}},
        {CMD_ALLOC_AUX_BUFFER, {0x04000000, 0, 0, 0, 0, 0, 0, 0}, {kRefused}},
        {CMD_ALLOC_AUX_BUFFER, {0, 0, 0, 0, 0, 0, 0, 0}, {kRefused}},
        {CMD_ALLOC_AUX_BUFFER, {8, 3, 0, 0, 0, 0, 0, 0}, {0x81000000 + 162804 + 165164}},
    };
    // On failure the requested size is shown.
    for (const Exchange &exchange : exchanges)
        EXPECT_EQ(host.Command(exchange.command, exchange.parameters), exchange.reply) << exchange.parameters[0];
}

TEST(DspCommand, EveryCommandIsTracedWhereTheSharedWordPoints) {
    RunningEmulator emulator({"--boards", "birchhd:3"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelBirchHd, 3));
    // The reply is the DSP address of the trace control record, and the program also publishes it
    // in the shared word.
    std::optional<std::vector<uint32_t>> answer = host.Command(CMD_GET_TRACE_CONTROL);
    ASSERT_TRUE(answer);
    uint32_t address = answer->front();
    EXPECT_EQ(host.Word(kSharedTraceControl), address);

    // Copies the control record out of DSP memory on each call, so it sees the DSP's latest
    // sequence.
    auto readControl = [&] {
        std::vector<uint8_t> bytes = host.Read(address, sizeof(TraceControl));
        TraceControl control;
        std::memcpy(&control, bytes.data(), sizeof control);
        return control;
    };
    // Entries form a ring, and sequence s lives in slot s % entryCount; with 16 entries, sequence
    // 18 is slot 2, at ringAddress + 2 * sizeof(TraceEntry).
    auto readEntry = [&](const TraceControl &control, uint32_t sequence) {
        std::vector<uint8_t> bytes =
            host.Read(control.ringAddress + (sequence % control.entryCount) * sizeof(TraceEntry), sizeof(TraceEntry));
        TraceEntry entry;
        std::memcpy(&entry, bytes.data(), sizeof entry);
        return entry;
    };
    // An entry's format is the DSP address of its format string, taken from the four-byte table
    // entries that LoadProgram wrote.
    auto format = [&](TraceFormat which) { return host.Word(DspHost::kFormatTable + which * 4); };

    TraceControl control = readControl();
    EXPECT_EQ(std::string(control.tag), std::string(kTraceTag));
    ASSERT_GE(control.entryCount, 1u);
    EXPECT_GE(control.bufferSize, control.entryCount * sizeof(TraceEntry));
    uint32_t sequence = control.sequence;
    EXPECT_GE(sequence, 2u);  // the start and the command above
    // Sequence - 1 is the newest entry, which records the GET_TRACE_CONTROL command just sent.
    EXPECT_EQ(readEntry(control, sequence - 1).format, format(kTraceCommandTime));
    EXPECT_EQ(readEntry(control, sequence - 1).arguments[0], uint32_t{CMD_GET_TRACE_CONTROL});

    ASSERT_TRUE(host.Command(CMD_PING));
    ASSERT_TRUE(host.Command(CMD_SHUTDOWN));
    control = readControl();
    // PING and SHUTDOWN add three entries: the ping at sequence, the shutdown text at sequence +
    // 1, and one more.
    EXPECT_EQ(control.sequence, sequence + 3);
    // The current position is the slot the next entry goes into.
    EXPECT_EQ(control.currentPosition, control.sequence % control.entryCount);
    TraceEntry ping = readEntry(control, sequence);
    EXPECT_EQ(ping.format, format(kTraceCommandTime));
    EXPECT_EQ(ping.arguments[0], uint32_t{CMD_PING});
    // The ping entry's second column carries its own sequence number.
    EXPECT_EQ(ping.secondColumn, static_cast<int32_t>(sequence));
    // The shutdown names itself with a string in DSP memory.
    TraceEntry shutdown = readEntry(control, sequence + 1);
    EXPECT_EQ(shutdown.format, format(kTraceText));
    // The first argument is a string address in DSP memory; STREQ needs its terminator within
    // these 64 bytes.
    std::vector<uint8_t> text = host.Read(shutdown.arguments[0], 64);
    EXPECT_STREQ(reinterpret_cast<const char *>(text.data()), "Shutting down");
}

}  // namespace
}  // namespace korvo::test
