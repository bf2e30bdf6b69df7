// Starting the DSP: the board runs only an intact program started with the right shared
// values, reports it in the status word, and stops it when the host holds the DSP again.
#include "dsp_host.h"
#include "emulator_process.h"

#include <korvo_wire/dsp_space.h>
#include <korvo_wire/mailbox.h>
#include <korvo_wire/models.h>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

// runs is whether the board should accept the start and run the program, not whether Start returns
// true.
struct BootCase {
    std::string name;
    unsigned board;
    ProgramDefect defect;
    uint32_t modelCode, variant;
    bool runs;
};

TEST(DspBoot, OnlyAnIntactProgramWithMatchingSharedValuesRuns) {
    // Board 1 has model code 0 in its EEPROM: it runs as any model.
    RunningEmulator emulator({"--boards", "alder:2,cedar:3", "--eeprom", "1:5=0"});
    // One DspHost per board, indexed by BootCase::board.
    DspHost hosts[] = {DspHost(emulator, 0), DspHost(emulator, 1)};
    const BootCase cases[] = {
        {"good program", 0, ProgramDefect::kNone, 1, 2, true},
        {"bad magic", 0, ProgramDefect::kMagic, 1, 2, false},
        {"bad text checksum", 0, ProgramDefect::kTextChecksum, 1, 2, false},
        {"missing canary", 0, ProgramDefect::kCanary, 1, 2, false},
        {"dirty bss", 0, ProgramDefect::kBss, 1, 2, false},
        {"wrong model code", 0, ProgramDefect::kNone, 3, 2, false},
        {"wrong variant", 0, ProgramDefect::kNone, 1, 3, false},
        {"good again", 0, ProgramDefect::kNone, 1, 2, true},
        {"any model code on a board without one", 1, ProgramDefect::kNone, 4, 3, true},
        {"but its own variant", 1, ProgramDefect::kNone, 4, 2, false},
    };
    // starts counts every attempt, while program_loads counts only the starts whose program ran.
    // After the ten cases board 0 has 8 starts and 2 loads, and board 1 has 2 starts and 1 load.
    uint64_t loads[2] = {0, 0};
    uint64_t starts[2] = {0, 0};
    for (const BootCase &boot : cases) {
        DspHost &host = hosts[boot.board];
        host.Hold();
        host.LoadProgram(boot.defect);
        // Start succeeds even for a refused program; only the status word and the statistics show
        // whether it runs.
        ASSERT_TRUE(host.Start(boot.modelCode, boot.variant)) << boot.name;
        loads[boot.board] += boot.runs ? 1 : 0;
        ++starts[boot.board];
        std::map<std::string, uint64_t> stats = ReadStats(emulator, boot.board);
        EXPECT_EQ(stats["starts"], starts[boot.board]) << boot.name;
        // A nonzero status word is how the board reports a running program.
        EXPECT_EQ(host.Word(kDspStatusWord) != 0, boot.runs) << boot.name;
        EXPECT_EQ(stats["running"], boot.runs ? 1u : 0u) << boot.name;
        EXPECT_EQ(stats["program_loads"], loads[boot.board]) << boot.name;
        // After each start, accepted or not, the interrupt bit to the DSP is clear again.
        EXPECT_EQ(host.Registers().Read(reg::kHostDspControl) & kHostDspInterrupt, 0u) << boot.name;
    }
}

TEST(DspBoot, ADeadDspNeverReportsRunningUntilTheFaultIsCleared) {
    RunningEmulator emulator({"--boards", "birch:4"});
    DspHost host(emulator, 0);
    // With the dsp-dead fault set, Boot fails and no program is loaded.
    ASSERT_EQ(emulator.Ctl({"fault", "0", "dsp-dead"}).exitCode, 0);
    EXPECT_FALSE(host.Boot(wire::kModelBirch, 4));
    EXPECT_EQ(ReadStats(emulator, 0)["program_loads"], 0u);
    // Not running, it takes no command.
    uint32_t word = host.Send(CMD_PING, {});
    // The board still clears the interrupt bit but counts no command and leaves the command word
    // as the host wrote it.
    ASSERT_TRUE(WaitUntil([&] { return (host.Registers().Read(reg::kHostDspControl) & kHostDspInterrupt) == 0; }));
    EXPECT_EQ(ReadStats(emulator, 0)["commands"], 0u);
    EXPECT_EQ(host.Word(kCommandWord), word);

    // Clearing the fault lets the same host boot and get an answer to a ping.
    ASSERT_EQ(emulator.Ctl({"fault", "0", "clear"}).exitCode, 0);
    EXPECT_TRUE(host.Boot(wire::kModelBirch, 4));
    EXPECT_EQ(host.Command(CMD_PING), std::vector<uint32_t>{1});
}

TEST(DspBoot, HoldingStopsTheProgramAndTheNextStartLoadsItAgain) {
    RunningEmulator emulator({"--boards", "cedar:1"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelCedar, 1));
    // The timer counts milliseconds from the start.
    EXPECT_TRUE(WaitUntil([&] { return host.Registers().Read(reg::kTimer2Counter) >= 2; }));

    host.Hold();
    // The board sees the hold when its doorbell watcher next runs, not within the write.
    std::map<std::string, uint64_t> stats;
    EXPECT_TRUE(WaitUntil([&] {
        stats = ReadStats(emulator, 0);
        return stats["running"] == 0;
    }));
    EXPECT_EQ(stats["running"], 0u);
    // Holding stops the program but does not undo its load; the next boot brings program_loads to
    // 2.
    EXPECT_EQ(stats["program_loads"], 1u);

    ASSERT_TRUE(host.Boot(wire::kModelCedar, 1));
    stats = ReadStats(emulator, 0);
    EXPECT_EQ(stats["running"], 1u);
    EXPECT_EQ(stats["program_loads"], 2u);
    EXPECT_EQ(host.Command(CMD_PING), std::vector<uint32_t>{1});
}

TEST(DspBoot, AfterShutdownTheProgramAnswersNoMore) {
    RunningEmulator emulator({"--boards", "alder:1"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(wire::kModelAlder, 1));
    // Shutdown answers 0 and leaves the board not running at once, unlike a hold.
    EXPECT_EQ(host.Command(CMD_SHUTDOWN), std::vector<uint32_t>{0});
    EXPECT_EQ(ReadStats(emulator, 0)["running"], 0u);

    uint32_t word = host.Send(CMD_PING, {});
    ASSERT_TRUE(WaitUntil([&] { return (host.Registers().Read(reg::kHostDspControl) & kHostDspInterrupt) == 0; }));
    // The count stays at 1, the shutdown itself, so the later ping was acknowledged but never run.
    EXPECT_EQ(ReadStats(emulator, 0)["commands"], 1u);
    EXPECT_EQ(host.Word(kCommandWord), word);
}

}  // namespace
}  // namespace korvo::test
