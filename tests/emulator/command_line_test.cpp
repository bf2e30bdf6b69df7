// Starting and stopping the emulator, and what it does with a bad command line.
#include "device_client.h"
#include "emulator_process.h"

#include <korvo_wire/requests.h>

#include <signal.h>

#include <fstream>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

// The message is a fragment looked for anywhere in standard error, not the whole text.
struct BadCommandLine {
    std::vector<std::string> arguments;
    std::string message;
};

TEST(CommandLine, BadInputIsRefusedBeforeAnythingIsCreated) {
    // The common-buffer cases work like this: 0x800 bytes is half a page, and 0x1000:0x2000 spans
    // 0x1000 to 0x3000, which holds 0x2000. 0xFFFFF000 plus 0x2000 ends at 0x100001000, past 4
    // GiB. For EEPROM, 0x10000 is one more than 0xFFFF.
    const BadCommandLine cases[] = {
        {{}, "--boards is required"},
        {{"--boards", "oak:1"}, "unknown board kind 'oak'"},
        {{"--boards", "alder"}, "malformed board"},
        {{"--boards", "alder:x"}, "bad variant 'x'"},
        {{"--boards", "alder:70000"}, "bad variant '70000'"},
        {{"--boards", "alder:1,"}, "malformed board"},
        {{"--boards"}, "--boards needs a value"},
        {{"--boards", "alder:1", "--eeprom", "0:5"}, "malformed --eeprom"},
        {{"--boards", "alder:1", "--eeprom", "0:256=1"}, "bad EEPROM word '256'"},
        {{"--boards", "alder:1", "--eeprom", "0:5=0x10000"}, "bad EEPROM value '0x10000'"},
        {{"--boards", "alder:1", "--eeprom", "1:5=1"}, "names board 1 but there are 1 boards"},
        {{"--boards", "alder:1", "--driver", "16"}, "--driver is 64, 32, ks64 or ks32, not '16'"},
        {{"--boards", "alder:1", "--driver", "ks16"}, "--driver is 64, 32, ks64 or ks32, not 'ks16'"},
        {{"--boards", "alder:1", "--no-map"}, "--no-map needs --driver 32"},
        {{"--boards", "alder:1", "--driver", "ks32", "--no-map"}, "--no-map needs --driver 32"},
        {{"--boards", "alder:1", "--driver", "32", "--common-buffers", "0x1000:0x800"}, "not whole 4096-byte pages"},
        {{"--boards", "alder:1", "--driver", "32", "--common-buffers", "0x1000:0x2000,0x2000:0x1000"},
         "common buffers overlap"},
        {{"--boards", "alder:1", "--driver", "32", "--common-buffers", "0xFFFFF000:0x2000"}, "beyond 4 GiB"},
        {{"--boards", "alder:1", "--frobnicate"}, "unknown argument '--frobnicate'"},
        {{"--boards", "alder:1", "--daemon=yes"}, "--daemon takes no value"},
        {{"--boards", "alder:1", "--legacy-triggers=1"}, "--legacy-triggers takes no value"},
        {{"--boards", "cedar:1", "--no-dsp-adjust=1"}, "--no-dsp-adjust takes no value"},
        {{"--boards", "alder:1", "--fps", "0"}, "bad --fps '0'"},
        {{"--boards", "alder:1", "--fps", "fast"}, "bad --fps 'fast'"},
        {{"--boards", "alder:1", "--fps=20000"}, "bad --fps '20000'"},
        {{"--boards", "alder:1", "--log"}, "--log needs a value"},
        {{"--boards", "alder:1", "--log", "everything"}, "--log takes guest-errors, not 'everything'"},
        {{"--boards", "alder:1", "--daemon", "--log", "guest-errors"}, "--log guest-errors needs the foreground"},
    };
    TempDir parent;
    // The run directory is a child that does not yet exist, so finding it after a run shows the
    // emulator created it; no case may, so one path serves them all.
    std::string runtimeDir = parent.Path() + "/run";
    for (const BadCommandLine &bad : cases) {
        // The argument list is printed with every failed expectation so the failing case can be
        // told apart.
        std::string shown = ::testing::PrintToString(bad.arguments);
        Finished finished = RunEmulator(bad.arguments, runtimeDir);
        EXPECT_EQ(finished.exitCode, 2) << shown;
        EXPECT_NE(finished.err.find(bad.message), std::string::npos) << shown << " said: " << finished.err;
        EXPECT_EQ(finished.out, "") << shown;
        EXPECT_FALSE(PathExists(runtimeDir)) << shown;
    }
}

// Help goes to standard output with exit code 0 and must name each option and each ctl command
// form.
TEST(CommandLine, HelpDescribesTheOptions) {
    TempDir dir;
    Finished finished = RunEmulator({"--help"}, dir.Path());
    EXPECT_EQ(finished.exitCode, 0);
    for (const char *option :
         {"--boards", "--daemon", "--driver", "--no-map", "--eeprom", "--common-buffers", "--no-buffer-count", "--fps",
          "--no-dsp-adjust", "--log guest-errors", "--legacy-triggers", "ctl", "signal", "trigger BOARD LINE 0|1",
          "trigger BOARD LINE pulse HZ", "triggers BOARD"})
        EXPECT_NE(finished.out.find(option), std::string::npos) << option;
}

// The first emulator holds the directory. The second exits 1, and the first still lists only its
// own board, so the refused start changed nothing.
TEST(CommandLine, SecondEmulatorOnTheSameDirectoryIsRefused) {
    RunningEmulator first({"--boards", "alder:1"});
    Finished second = RunEmulator({"--boards", "cedar:1"}, first.RuntimeDir());
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;
    EXPECT_EQ(first.Ctl({"boards"}).out, "0 alder 1\n");
}

TEST(CommandLine, StopSignalsRemoveTheEndpoints) {
    for (int signal : {SIGTERM, SIGINT}) {
        // Each signal gets a fresh emulator. Two boards give dm642-0 and dm642-1, so dm642-2 must
        // not exist.
        RunningEmulator emulator({"--boards", "alder:1,birch:2"});
        const std::vector<std::string> endpoints{"dm642-0", "dm642-1", "korvoDevice0", "control"};
        for (const std::string &name : endpoints) EXPECT_TRUE(PathExists(emulator.EndpointPath(name))) << name;
        EXPECT_FALSE(PathExists(emulator.EndpointPath("dm642-2")));

        // Hosts still connected do not hold the emulator up.
        DeviceClient connected(emulator.EndpointPath("dm642-1"));
        wire::QueryVersionRecord version{2, {}};
        // A successful query shows the connection is being served, not merely accepted, when the
        // stop signal comes.
        ASSERT_EQ(connected.Call(wire::IOCTL_DM642_QUERY_VERSION, version, sizeof version).error, wire::kErrorSuccess);

        // Exit status 0 with a client still connected means the signal led to a normal shutdown
        // that removed every endpoint.
        EXPECT_EQ(emulator.Stop(signal), 0) << strsignal(signal);
        for (const std::string &name : endpoints) EXPECT_FALSE(PathExists(emulator.EndpointPath(name))) << name;
    }
}

TEST(CommandLine, DaemonDetachesOnceReady) {
    TempDir dir;
    // The parent exits 0 only after printing ready, so ctl can run straight away without waiting.
    Finished parent = RunEmulator({"--daemon", "--boards", "birchhd:3"}, dir.Path());
    EXPECT_EQ(parent.exitCode, 0) << parent.err;
    EXPECT_EQ(parent.out, "korvo-emulator: ready\n");

    Finished boards = RunEmulator({"ctl", "boards"}, dir.Path());
    EXPECT_EQ(boards.out, "0 birchhd 3\n");

    // Starting at 0 means a failed read of the lock file stops at ASSERT_GT instead of calling
    // kill(0, ...), which would signal the whole process group.
    pid_t daemon = 0;
    std::ifstream(dir.Path() + "/emulator.lock") >> daemon;
    ASSERT_GT(daemon, 0);
    ASSERT_EQ(kill(daemon, SIGTERM), 0);
    // No process object owns the daemon, so the removal of its control endpoint is taken as the
    // sign that it has exited.
    EXPECT_TRUE(WaitUntil([&] { return !PathExists(dir.Path() + "/control"); }));
}

}  // namespace
}  // namespace korvo::test
