// kvcapture serial against the emulated Camera Link camera behind a Birch's port: one command
// and its reply, a session fed through a pipe, a port where nothing answers, and the Camera
// Link status kvcapture info shows following what the camera was told.
#include "emulator_process.h"
#include "kvcapture_process.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::Joined;
using korvo::test::Outcome;
using korvo::test::RunKvcapture;
using korvo::test::RunKvcaptureFed;
using korvo::test::RunningEmulator;

// Board numbers 0, 1, 2: the camera names its board in its identity.
const std::vector<std::string> kBoards = {"--boards", "birchhd:3,birch:5,birch:3"};

// The camera's identity line as the emulator documents it.
std::string Identity(int boardNumber) { return "KORVO CL-1000 SN" + std::to_string(boardNumber); }

TEST(KvcaptureSerial, SendPrintsTheCamerasIdentity) {
    RunningEmulator emulator(kBoards);
    struct Case {
        std::vector<std::string> arguments;
        int boardNumber;
    };
    const Case cases[] = {
        {{"--model", "birch"}, 1},
        {{"--model", "birch", "--index", "1"}, 2},
        // Host and camera agree on any line the host sets up.
        {{"--model", "birch", "--baud", "115200", "--data-bits", "7", "--parity", "even", "--stop-bits", "2"}, 1},
    };
    for (const Case &c : cases) {
        std::vector<std::string> arguments{"serial"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.insert(arguments.end(), {"send", "ID?"});
        SCOPED_TRACE(Joined(arguments));
        Outcome sent = RunKvcapture(arguments);
        EXPECT_EQ(sent.exitCode, 0) << sent.err;
        EXPECT_EQ(sent.out, Identity(c.boardNumber) + "\n");
    }
}

TEST(KvcaptureSerial, TermSendsEachLineOfAPipeAndPrintsEachReply) {
    RunningEmulator emulator(kBoards);
    Outcome session = RunKvcaptureFed({"serial", "--model", "birch", "--index", "1", "term"},
                                      "ID?\nGAIN 300\r\ngain?\nNO SUCH COMMAND\nEXP 5\n");
    EXPECT_EQ(session.exitCode, 0) << session.err;
    EXPECT_EQ(session.out, Identity(2) + "\nOK\nGAIN 300\nERR UNKNOWN\nERR ARGUMENT\n");
    // The camera kept the gain: a later process reads it back.
    EXPECT_EQ(RunKvcapture({"serial", "--model", "birch", "--index", "1", "send", "GAIN?"}).out, "GAIN 300\n");
}

TEST(KvcaptureSerial, APortWithoutACameraGetsNoReply) {
    RunningEmulator emulator(kBoards);
    const std::vector<std::string> board = {"--model", "birchhd", "--timeout", "300"};
    std::vector<std::string> send{"serial", "send", "ID?"}, term{"serial", "term"};
    send.insert(send.end(), board.begin(), board.end());
    term.insert(term.end(), board.begin(), board.end());
    for (const Outcome &outcome : {RunKvcapture(send), RunKvcaptureFed(term, "ID?\n")}) {
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("no reply"), std::string::npos) << outcome.err;
    }
}

TEST(KvcaptureSerial, InfoShowsTheLinkStatusOfTheCamerasMode) {
    RunningEmulator emulator(kBoards);
    ASSERT_EQ(RunKvcapture({"serial", "--model", "birch", "send", "SIZE 800 600"}).out, "OK\n");
    ASSERT_EQ(RunKvcapture({"serial", "--model", "birch", "send", "MODE 4"}).out, "OK\n");
    Outcome info = RunKvcapture({"info", "--model", "birch"});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    // Locked with frame, line and data valid; dual 8-bit; 800 x 600.
    EXPECT_NE(info.out.find("\nlink_status=0x0000000f 0x00000004 0x00000320 0x00000258\n"), std::string::npos)
        << info.out;
    Outcome withoutControls = RunKvcapture({"info", "--model", "birch", "--index", "1"});
    EXPECT_EQ(withoutControls.exitCode, 0);
    EXPECT_EQ(withoutControls.out.find("link_status"), std::string::npos) << "variant 3 has no Camera Link controls";
}

TEST(KvcaptureSerial, BadRequestsExitWithTwo) {
    RunningEmulator emulator(kBoards);
    const std::vector<std::vector<std::string>> requests = {
        {"serial", "--model", "birch"},
        {"serial", "--model", "birch", "send"},
        {"serial", "--model", "birch", "send", "ID?", "extra"},
        {"serial", "--model", "birch", "talk"},
        {"serial", "send", "ID?"},
        {"serial", "--model", "oak", "send", "ID?"},
        {"serial", "--model", "birch", "--parity", "mark", "send", "ID?"},
        {"serial", "--model", "birch", "--baud", "10", "send", "ID?"},
        {"serial", "--model", "birch", "--data-bits", "9", "send", "ID?"},
        {"serial", "--model", "birch", "--stop-bits", "3", "send", "ID?"},
        {"serial", "--model", "birch", "--timeout", "0", "send", "ID?"},
        {"serial", "--model", "birch", "--speed", "9600", "send", "ID?"},
    };
    for (const auto &request : requests) {
        Outcome outcome = RunKvcapture(request);
        EXPECT_EQ(outcome.exitCode, 2) << Joined(request);
        EXPECT_EQ(outcome.out, "") << Joined(request);
        EXPECT_NE(outcome.err, "") << Joined(request);
    }
}

}  // namespace
