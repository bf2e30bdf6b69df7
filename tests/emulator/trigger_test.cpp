// The board's trigger lines: the DSP program sets and reads them itself, or (with
// --legacy-triggers) leaves them to a host that drives the trigger logic's registers and the
// relays, and both end in the same lines; the world drives the inputs with `ctl trigger`, and
// each input edge reaches the host as EVT_TRIGGER.
#include "dsp_host.h"
#include "emulator_process.h"

#include <korvo_wire/dsp_space.h>
#include <korvo_wire/mailbox.h>
#include <korvo_wire/models.h>
#include <korvo_wire/triggers.h>

#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

// Both constants share one bit pattern but name different things: a refusal in a reply word, and
// an extra argument left unset in a request block.
constexpr uint32_t kRefused = 0xFFFFFFFF;
constexpr uint32_t kUnset = 0xFFFFFFFF;  // an extra argument of -1

// The mode switch is just one more argument, so both runs of a test start the same emulator on the
// same boards and differ only in who drives the lines.
std::vector<std::string> EmulatorArguments(const std::string &boards, bool legacy) {
    std::vector<std::string> arguments{"--boards", boards};
    if (legacy) arguments.push_back("--legacy-triggers");
    return arguments;
}

// A host setting and reading lines the way the library does: through the program, or, when
// the program answers that the host handles them, through the trigger logic on peripheral
// buses 3 and 4, CMD_READ_TRIGGER_INPUTS and CMD_SET_RELAY, keeping the forced lines itself.
class TriggerHost {
public:
    // Keeps only a reference to the DspHost, so that host must outlive this object.
    explicit TriggerHost(DspHost &dsp) : dsp_(dsp) {}

    // The status of CMD_SET_TRIGGER, or 0 once the host did the work.
    uint32_t Set(uint32_t line, uint32_t state, int32_t x1 = -1, int32_t x2 = -1) {
        // The defaults of -1 convert to 0xFFFFFFFF, the same as kUnset. Word 6 stays zero because
        // the program refuses a nonzero one there.
        const uint32_t block[] = {0, line, state, uint32_t(x1), uint32_t(x2), kUnset, 0, 0};
        uint32_t status = dsp_.Command(CMD_SET_TRIGGER, block).value().front();
        // Any status other than kTriggerHostHandles is the program's own answer, returned
        // untouched with no bus or relay work done.
        if (status != kTriggerHostHandles) return status;
        // forced_ and levels_ track every line the host has forced. A state that is neither
        // release, low nor high leaves both as they were, so such a line shows forced=no.
        if (state == kTriggerRelease) forced_ &= ~(1u << line);
        if (state == kTriggerLow || state == kTriggerHigh) {
            forced_ |= 1u << line;
            levels_ = (levels_ & ~(1u << line)) | (state << line);
        }
        // The line number picks the path: strobe lines below kFirstPlainTrigger, plain lines below
        // kFirstRelayTrigger, and relays for the rest. The bus registers cover many lines at once,
        // so both are rewritten in full from the host's copies.
        if (line < kFirstPlainTrigger) {
            Write(kTriggerBusStrobe, kStrobeForcedMask, forced_);
            Write(kTriggerBusStrobe, kStrobeForcedLevels, levels_);
            // An x1 of -1 means no pulse, so only the forced mask and levels are written.
            if (x1 == -1) return 0;
            // Example: x1 40 and x2 8 give 1 - 10 = -9 and 1 - 2 = -1, kept as 16 bits and sent as
            // low and high bytes, which ctl shows as pulse=-9,-1. For x1 12 and x2 -1, integer
            // division makes -1/4 zero, which gives -2,1.
            auto delay = static_cast<uint16_t>(1 - x1 / 4), width = static_cast<uint16_t>(1 - x2 / 4);
            Write(kTriggerBusStrobe, kStrobePulseLine, 1u << line);
            Write(kTriggerBusStrobe, kStrobeDelayLow, delay & 0xFF);
            Write(kTriggerBusStrobe, kStrobeDelayHigh, delay >> 8);
            Write(kTriggerBusStrobe, kStrobeWidthLow, width & 0xFF);
            Write(kTriggerBusStrobe, kStrobeWidthHigh, width >> 8);
        } else if (line < kFirstRelayTrigger) {
            Write(kTriggerBusPlain, kPlainFreeMask, ~(forced_ >> 4));
            Write(kTriggerBusPlain, kPlainForcedLevels, levels_ >> 4);
        } else {
            // Any nonzero state turns the relay on, so a relay line that is released still
            // switches on.
            const uint32_t relay[] = {line - kFirstRelayTrigger, state != 0 ? 1u : 0u};
            EXPECT_EQ(dsp_.Command(CMD_SET_RELAY, relay).value().front(), 0u);
        }
        return 0;
    }

    // Get follows the same split as Set: it takes the program's level from reply word 2 when the
    // program answers.
    uint32_t Get(uint32_t line) {
        const uint32_t block[] = {0, line, 0, 0, 0, 0, 0, 0};
        std::vector<uint32_t> reply = dsp_.Command(CMD_GET_TRIGGER_STATE, block, 3).value();
        if (reply[0] != kTriggerHostHandles) return reply[2];
        // When the host owns the lines, a line it forced reads as its own recorded level, and any
        // other line reads as its bit in CMD_READ_TRIGGER_INPUTS.
        if (forced_ & (1u << line)) return (levels_ >> line) & 1;
        return (dsp_.Command(CMD_READ_TRIGGER_INPUTS).value().front() >> line) & 1;
    }

private:
    void Write(uint32_t bus, uint32_t reg, uint32_t value) {
        // Writes one 16-bit value to one register. The struct is copied byte for byte into words,
        // because Command takes words.
        PeripheralBlock block{0, bus, reg, 1, {static_cast<uint16_t>(value)}};
        std::vector<uint32_t> words(sizeof block / 4);
        std::memcpy(words.data(), &block, sizeof block);
        EXPECT_EQ(dsp_.Command(CMD_PERIPHERAL, words).value().front(), 0u);
    }

    DspHost &dsp_;
    // One bit per line, set while the host holds that line forced low or high.
    uint32_t forced_ = 0;
    // The forced level of each line, meaningful only where forced_ has the bit.
    uint32_t levels_ = 0;
};

// The `level=` of each line in `ctl triggers` output.
std::vector<uint32_t> LevelsShown(const std::string &shown) {
    std::vector<uint32_t> levels;
    std::istringstream lines(shown);
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find(" level=");
        // A line without " level=" counts as 2, a level no line has. A stray line therefore breaks
        // the size or value checks instead of being skipped. The digit sits seven characters past
        // the match.
        levels.push_back(at == std::string::npos ? 2 : line[at + 7] - '0');
    }
    return levels;
}

bool Shows(const std::string &shown, const std::string &line) {
    // Adding a newline on both sides forces a whole-line match. For example, "5 level=1" cannot
    // match inside "15 level=1 ..." or match a line that goes on past it.
    return ("\n" + shown).find("\n" + line + "\n") != std::string::npos;
}

struct Operation {
    uint32_t line, state;
    int32_t x1 = -1, x2 = -1;
};

TEST(TriggerLines, BothWaysOfDrivingThemEndInTheSameStates) {
    // Inputs 5 and 6 are raised before these run. Forcing 5 low then shows a level that differs
    // from its input, and releasing 6 shows its input's level again.
    const Operation operations[] = {
        {2, kTriggerHigh},        {5, kTriggerLow},   {6, kTriggerHigh},     {6, kTriggerRelease},
        {0, kTriggerHigh, 40, 8}, {3, 7, 12, -1},     {9, kTriggerLow},      {9, 3},
        {11, kTriggerHigh},       {13, kTriggerHigh}, {14, kTriggerRelease}, {15, kTriggerHigh},
        {15, kTriggerLow},
    };
    // Indexed by the legacy flag: 0 for the program's way, 1 for the host's.
    std::string shownBy[2];
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "host drives the triggers" : "program drives the triggers");
        RunningEmulator emulator(EmulatorArguments("alder:2", legacy));
        DspHost dsp(emulator, 0);
        ASSERT_TRUE(dsp.Boot(kModelAlder, 2));
        // The inputs are set through ctl before any forcing, so they stand in for the outside
        // world in both modes.
        for (const char *line : {"5", "6"}) ASSERT_EQ(emulator.Ctl({"trigger", "0", line, "1"}).exitCode, 0);
        TriggerHost host(dsp);
        for (const Operation &operation : operations)
            EXPECT_EQ(host.Set(operation.line, operation.state, operation.x1, operation.x2), 0u) << operation.line;

        Finished shown = emulator.Ctl({"triggers", "0"});
        ASSERT_EQ(shown.exitCode, 0);
        std::vector<uint32_t> levels = LevelsShown(shown.out);
        // Every line of the table must carry a readable level, one per default line.
        ASSERT_EQ(levels.size(), kDefaultTriggerLines) << shown.out;
        // Each line read back through the mode's own path must agree with what ctl shows.
        for (uint32_t line = 0; line < kDefaultTriggerLines; ++line) EXPECT_EQ(host.Get(line), levels[line]) << line;
        shownBy[legacy] = shown.out;

        // A new program starts with nothing forced, relays off and no pulses; the inputs stay.
        ASSERT_TRUE(dsp.Boot(kModelAlder, 2));
        std::string restarted = emulator.Ctl({"triggers", "0"}).out;
        for (const char *line :
             {"0 level=0 input=0 forced=no", "5 level=1 input=1 forced=no", "13 level=0 input=0 forced=no relay=off"})
            EXPECT_TRUE(Shows(restarted, line)) << line << " in\n" << restarted;
    }
    // Both modes must leave byte-identical tables, so the expected lines below hold for either.
    EXPECT_EQ(shownBy[0], shownBy[1]);
    for (const char *line :
         {"0 level=1 input=0 forced=high pulse=-9,-1", "2 level=1 input=0 forced=high",
          "3 level=0 input=0 forced=no pulse=-2,1", "5 level=0 input=1 forced=low", "6 level=1 input=1 forced=no",
          "9 level=0 input=0 forced=low", "11 level=1 input=0 forced=high", "12 level=0 input=0 forced=no relay=off",
          "13 level=1 input=0 forced=no relay=on", "14 level=1 input=0 forced=no relay=on",
          "15 level=0 input=0 forced=no relay=off"})
        EXPECT_TRUE(Shows(shownBy[0], line)) << line << " in\n" << shownBy[0];
}

struct Exchange {
    uint32_t command;
    std::vector<uint32_t> parameters;
    std::vector<uint32_t> reply;
};

// Without the flag, the program answers every trigger command itself. With it, the program refuses
// the count and returns a one-word status to the per-line commands, leaving the lines to the host.
// Switching relay 1 on then shows up as bit 13 of the inputs word.
TEST(TriggerLines, TheProgramAnswersTheTriggerCommandsByMode) {
    const std::vector<Exchange> byMode[2] = {
        {
            {CMD_GET_TRIGGER_COUNT, {}, {16}},
            {CMD_GET_TRIGGER_CAPS,
             {0, 1},
             {0, 1, 0, 0, 0, 0, 0, kTriggerCapInput | kTriggerCapOutput | kTriggerCapStrobe}},
            {CMD_GET_TRIGGER_CAPS, {0, 7}, {0, 7, 0, 0, 0, 0, 0, kTriggerCapInput | kTriggerCapOutput}},
            {CMD_GET_TRIGGER_CAPS, {0, 12}, {0, 12, 0, 0, 0, 0, 0, kTriggerCapOutput | kTriggerCapRelay}},
            {CMD_GET_TRIGGER_CAPS, {0, 16}, {kRefused}},
            {CMD_SET_TRIGGER, {0, 4, kTriggerHigh, kUnset, kUnset, kUnset, 1}, {kRefused}},  // x4 is for no line
            {CMD_GET_TRIGGER_STATE, {0, 4}, {0, 4, 0}},
            {CMD_SET_TRIGGER, {0, 4, kTriggerHigh, kUnset, kUnset, kUnset, 0}, {0}},
            {CMD_GET_TRIGGER_STATE, {0, 4}, {0, 4, 1}},
            {CMD_SET_TRIGGER, {0, 16, kTriggerHigh, kUnset, kUnset, kUnset, 0}, {kRefused}},
            {CMD_GET_TRIGGER_STATE, {0, 16}, {kRefused}},
            {CMD_READ_TRIGGER_INPUTS, {}, {1u << 4}},
            {CMD_SET_RELAY, {4, 1}, {kRefused}},
            {CMD_SET_TRIGGER_ALT, {0, 1, kTriggerHigh, kUnset, kUnset, kUnset, 0}, {kRefused}},  // not a Cedar
        },
        {
            {CMD_GET_TRIGGER_COUNT, {}, {kRefused}},
            {CMD_GET_TRIGGER_CAPS, {0, 1}, {1}},
            {CMD_SET_TRIGGER, {0, 4, kTriggerHigh, kUnset, kUnset, kUnset, 0}, {1}},
            {CMD_GET_TRIGGER_STATE, {0, 4}, {1}},
            {CMD_READ_TRIGGER_INPUTS, {}, {0}},
            {CMD_SET_RELAY, {1, 1}, {0}},
            {CMD_READ_TRIGGER_INPUTS, {}, {1u << 13}},
            {CMD_SET_RELAY, {4, 1}, {kRefused}},
        },
    };
    for (bool legacy : {false, true}) {
        RunningEmulator emulator(EmulatorArguments("alder:1", legacy));
        DspHost dsp(emulator, 0);
        ASSERT_TRUE(dsp.Boot(kModelAlder, 1));
        for (const Exchange &exchange : byMode[legacy]) {
            // The number of words asked for is the expected reply's length, so a refusal is read
            // and compared as a single word.
            std::optional<std::vector<uint32_t>> reply =
                dsp.Command(exchange.command, exchange.parameters, exchange.reply.size());
            ASSERT_TRUE(reply) << std::hex << exchange.command;
            EXPECT_EQ(*reply, exchange.reply) << "legacy " << legacy << std::hex << " command " << exchange.command;
        }
    }
}

// Unlike on an Alder, CMD_SET_TRIGGER_ALT is accepted here in both modes. Its pulse words 40 and 8
// end in the same pulse=-9,-1 that TriggerHost computes for the host's way.
TEST(TriggerLines, ACedarSetsLinesTheOtherWayTooInBothModes) {
    for (bool legacy : {false, true}) {
        RunningEmulator emulator(EmulatorArguments("cedar:2", legacy));
        DspHost dsp(emulator, 0);
        ASSERT_TRUE(dsp.Boot(kModelCedar, 2));
        const uint32_t high[] = {0, 1, kTriggerHigh, 40, 8, kUnset, 0, 0};
        EXPECT_EQ(dsp.Command(CMD_SET_TRIGGER_ALT, high), std::vector<uint32_t>{0}) << legacy;
        const uint32_t extra[] = {0, 1, kTriggerLow, kUnset, kUnset, kUnset, 1, 0};
        EXPECT_EQ(dsp.Command(CMD_SET_TRIGGER_ALT, extra), std::vector<uint32_t>{kRefused}) << legacy;
        std::string shown = emulator.Ctl({"triggers", "0"}).out;
        EXPECT_TRUE(Shows(shown, "1 level=1 input=0 forced=high pulse=-9,-1")) << shown;
    }
}

// Takes the board's events one at a time, as the host's service thread does.
class EventTaker {
public:
    // taken_ starts at the tail's current value, so Next waits for the tail to move past it. Each
    // event's code and two payload words are read before TakeEvent releases it.
    explicit EventTaker(DspHost &dsp) : dsp_(dsp), taken_(dsp.Word(kEventTail)) {}

    // {code, word 0, word 1} of the next event; empty when none comes within a few seconds.
    std::optional<std::array<uint32_t, 3>> Next() {
        if (!WaitUntil([&] { return dsp_.Word(kEventTail) != taken_; })) return std::nullopt;
        taken_ = dsp_.Word(kEventTail);
        std::array<uint32_t, 3> event{dsp_.Word(kEventCode), dsp_.Word(kEventPayload), dsp_.Word(kEventPayload + 4)};
        // If releasing the event fails, the event just read is dropped and Next answers empty.
        if (!dsp_.TakeEvent()) return std::nullopt;
        return event;
    }

private:
    DspHost &dsp_;
    uint32_t taken_;
};

TEST(TriggerLines, AnInputEdgePostsTheInputLevelsAfterAndBefore) {
    RunningEmulator emulator({"--boards", "birch:2"});
    DspHost dsp(emulator, 0);
    ASSERT_TRUE(dsp.Boot(kModelBirch, 2));
    EventTaker events(dsp);
    TriggerHost host(dsp);
    // Word 0 holds the input levels after the edge and word 1 those before. For example, raising 7
    // while 3 is high gives 0x88 after and 0x8 before.
    struct Step {
        std::string line, level;
        std::array<uint32_t, 3> event;
    };
    // Forcing a line and a level the input already has post nothing: each step's event is
    // the next one.
    const Step steps[] = {
        {"3", "1", {EVT_TRIGGER, 0x8, 0x0}},   {"7", "1", {EVT_TRIGGER, 0x88, 0x8}},    {"7", "1", {}},
        {"3", "0", {EVT_TRIGGER, 0x80, 0x88}}, {"11", "1", {EVT_TRIGGER, 0x880, 0x80}},
    };
    for (const Step &step : steps) {
        ASSERT_EQ(host.Set(2, kTriggerHigh), 0u);
        Finished set = emulator.Ctl({"trigger", "0", step.line, step.level});
        ASSERT_EQ(set.exitCode, 0);
        // An edge says when it was posted; a level the input already had says nothing.
        EXPECT_EQ(set.out.starts_with("edge posted at "), step.event[0] != 0) << set.out;
        if (step.event[0] == 0) continue;
        EXPECT_EQ(events.Next(), step.event) << step.line << " " << step.level;
    }
    // Four edges in total: the repeated "7 1" and every forcing added nothing.
    EXPECT_EQ(ReadStats(emulator, 0)["events"], 4u);
}

TEST(TriggerLines, APulseTogglesItsInputUntilALevelIsSet) {
    RunningEmulator emulator({"--boards", "alder:1"});
    DspHost dsp(emulator, 0);
    ASSERT_TRUE(dsp.Boot(kModelAlder, 1));
    EventTaker events(dsp);
    ASSERT_EQ(emulator.Ctl({"trigger", "0", "2", "pulse", "200"}).exitCode, 0);
    uint32_t level = 0;
    for (int edge = 0; edge < 6; ++edge) {
        std::optional<std::array<uint32_t, 3>> event = events.Next();
        ASSERT_TRUE(event) << edge;
        EXPECT_EQ(*event, (std::array<uint32_t, 3>{EVT_TRIGGER, level ^ 0x4, level})) << edge;
        level ^= 0x4;
    }

    // Once the level is set, line 2 stays low: the next edge of another line finds it so and
    // is the last event.
    ASSERT_EQ(emulator.Ctl({"trigger", "0", "2", "0"}).exitCode, 0);
    ASSERT_EQ(emulator.Ctl({"trigger", "0", "9", "1"}).exitCode, 0);
    uint64_t taken = 6;
    for (;;) {
        std::optional<std::array<uint32_t, 3>> event = events.Next();
        ASSERT_TRUE(event);
        ++taken;
        if ((*event)[1] & (1u << 9)) {
            EXPECT_EQ(*event, (std::array<uint32_t, 3>{EVT_TRIGGER, 1u << 9, 0}));
            break;
        }
        EXPECT_EQ((*event)[1] ^ (*event)[2], 0x4u);
    }
    // The board's event count must equal what was taken, so nothing else was posted.
    EXPECT_EQ(ReadStats(emulator, 0)["events"], taken);
    EXPECT_TRUE(Shows(emulator.Ctl({"triggers", "0"}).out, "2 level=0 input=0 forced=no"));
}

struct CtlCase {
    std::vector<std::string> arguments;
    std::string error;  // empty: succeeds
};

// Each error is matched as a substring of stderr. An empty expectation is found in any output, so
// the two success cases check only the exit code.
TEST(TriggerLines, TheControlCommandsRefuseWhatTheLinesCannotDo) {
    RunningEmulator emulator({"--boards", "alder:1"});
    const CtlCase cases[] = {
        {{"trigger", "0", "16", "1"}, "no trigger line 16 (lines 0 to 15)"},
        {{"trigger", "0", "12", "1"}, "trigger line 12 is a relay output: it has no input"},
        {{"trigger", "0", "15", "pulse", "5"}, "trigger line 15 is a relay output"},
        {{"trigger", "0", "3", "pulse", "0"}, "a pulse rate is 0.01 to 1000 rising edges a second, not 0"},
        {{"trigger", "0", "3", "pulse", "5000"}, "a pulse rate is 0.01 to 1000"},
        {{"trigger", "0", "3", "pulse", "nan"}, "a pulse rate is"},
        {{"trigger", "0", "3", "pulse", "5Hz"}, "bad pulse rate '5Hz'"},
        {{"trigger", "0", "3", "2"}, "usage: trigger BOARD LINE 0|1|pulse HZ"},
        {{"trigger", "0", "3", "1", "5"}, "usage: trigger BOARD LINE 0|1|pulse HZ"},
        {{"trigger", "0", "3"}, "usage: trigger BOARD LINE 0|1|pulse HZ"},
        {{"trigger", "1", "3", "1"}, "bad board number '1'"},
        {{"triggers", "1"}, "bad board number '1'"},
        {{"trigger", "0", "x", "1"}, "bad trigger line 'x'"},
        {{"trigger", "0", "3", "1"}, ""},  // no program runs: the input changes all the same
        {{"trigger", "0", "4", "pulse", "0.5"}, ""},
    };
    for (const CtlCase &ctl : cases) {
        std::string shown = ::testing::PrintToString(ctl.arguments);
        Finished finished = emulator.Ctl(ctl.arguments);
        EXPECT_EQ(finished.exitCode, ctl.error.empty() ? 0 : 1) << shown;
        EXPECT_NE(finished.err.find(ctl.error), std::string::npos) << shown << " said: " << finished.err;
    }
    // The "3 1" case ran with no program booted, yet the input and level both read 1.
    EXPECT_TRUE(Shows(emulator.Ctl({"triggers", "0"}).out, "3 level=1 input=1 forced=no"));
}

}  // namespace
}  // namespace korvo::test
