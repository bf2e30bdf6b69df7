// The board's serial port at the DSP's commands: a line paced at the baud rate the host set,
// and behind a Birch's port the Camera Link camera with its line protocol, its link status,
// the detected frame size and board register 1; `ctl serial` shows what the camera received.
#include "dsp_host.h"
#include "emulator_process.h"
#include "serial_exchange.h"

#include <korvo_wire/mailbox.h>
#include <korvo_wire/models.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

using namespace wire;

constexpr uint32_t kRefused = 0xFFFFFFFF;
constexpr uint32_t kBlockWords = 64;
constexpr uint32_t kMostChunk = 247;

// {count, milliseconds left, count bytes of 'x'}
std::vector<uint32_t> SendBlock(uint32_t count, uint32_t millisecondsLeft) {
    std::vector<uint32_t> block(kBlockWords);
    block[0] = count;
    block[1] = millisecondsLeft;
    std::memset(block.data() + 2, 'x', count);
    return block;
}

uint32_t Send(DspHost &host, uint32_t count, uint32_t millisecondsLeft) {
    return host.Command(CMD_SERIAL_SEND, SendBlock(count, millisecondsLeft))->front();
}

std::string CtlSerial(const RunningEmulator &emulator, unsigned board) {
    Finished done = emulator.Ctl({"serial", std::to_string(board)});
    EXPECT_EQ(done.exitCode, 0) << done.err;
    return done.out;
}

struct Pace {
    std::vector<uint32_t> setup;  // {baud, data bits, stop bits, parity}; empty: as the line starts
    uint32_t bitsPerCharacter;    // start, data, parity, stop
    uint32_t millisecondsLeft;
    uint32_t count;
};

TEST(SerialLine, ASendTakesOnlyWhatTheLineMovesBeforeTheDeadline) {
    RunningEmulator emulator({"--boards", "alder:2"});
    DspHost host(emulator, 0);
    const Pace paces[] = {
        {{}, 10, 100, kMostChunk},  // 9600 baud 8N1 before any set-up
        {{9600, 8, 1, 0}, 10, 1000, kMostChunk},
        {{1200, 7, 2, 2}, 11, 500, kMostChunk},
        {{19200, 8, 1, 1}, 11, 50, kMostChunk},
        {{9600, 8, 1, 0}, 10, 0, 10},
    };
    for (const Pace &pace : paces) {
        SCOPED_TRACE(testing::Message() << pace.millisecondsLeft << " ms");
        ASSERT_TRUE(host.Boot(kModelAlder, 2));  // an idle line each time
        uint32_t baud = pace.setup.empty() ? 9600 : pace.setup[0];
        if (!pace.setup.empty()) {
            ASSERT_EQ(host.Command(CMD_SERIAL_SETUP, pace.setup)->front(), 0u);
        }
        uint32_t fits = static_cast<uint32_t>(uint64_t{pace.millisecondsLeft} * baud / pace.bitsPerCharacter / 1000);
        EXPECT_EQ(Send(host, pace.count, pace.millisecondsLeft), std::min(pace.count, fits));
    }
}

TEST(SerialLine, BytesStillOnTheLineDelayTheNextSend) {
    RunningEmulator emulator({"--boards", "alder:2"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(kModelAlder, 2));
    ASSERT_EQ(host.Command(CMD_SERIAL_SETUP, std::vector<uint32_t>{1200, 8, 1, 0})->front(), 0u);
    ASSERT_EQ(Send(host, kMostChunk, 5000), kMostChunk);  // on the line for about two seconds
    EXPECT_EQ(Send(host, 10, 1000), 0u);
}

TEST(SerialLine, SettingsNoUartHasAreRefusedAndChangeNothing) {
    RunningEmulator emulator({"--boards", "birch:3"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(kModelBirch, 3));
    ASSERT_EQ(host.Command(CMD_SERIAL_SETUP, std::vector<uint32_t>{19200, 7, 2, 2})->front(), 0u);
    const std::vector<uint32_t> refused[] = {{0, 8, 1, 0}, {9600, 9, 1, 0}, {9600, 8, 3, 0}, {9600, 8, 1, 3}};
    for (const std::vector<uint32_t> &setup : refused)
        EXPECT_EQ(host.Command(CMD_SERIAL_SETUP, setup)->front(), kRefused);
    EXPECT_NE(CtlSerial(emulator, 0).find("line=19200 7E2\n"), std::string::npos);
    EXPECT_EQ(host.Command(CMD_SERIAL_SEND, SendBlock(kMostChunk + 1, 1000))->front(), kRefused);
}

TEST(SerialLine, WithNothingBehindThePortSentBytesVanishAndReceivesFindNothing) {
    RunningEmulator emulator({"--boards", "cedar:1"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(kModelCedar, 1));
    EXPECT_EQ(SerialExchange(host, "ID?"), "");
    EXPECT_EQ(host.Command(CMD_CL_STATUS, {}, 5)->front(), kRefused);
    EXPECT_EQ(host.Command(CMD_DETECT_SIGNAL, {}, 3)->front(), kRefused);
    EXPECT_NE(CtlSerial(emulator, 0).find("camera=none\n"), std::string::npos);
}

TEST(Camera, AnswersEachCommandWithOneLine) {
    RunningEmulator emulator({"--boards", "birch:3,birch:5"});
    DspHost host(emulator, 1);
    ASSERT_TRUE(host.Boot(kModelBirch, 5));
    const std::pair<std::string, std::string> exchanges[] = {
        {"ID?", "KORVO CL-1000 SN1"},
        {"EXP?", "EXP 10000"},
        {"EXP 5000", "OK"},
        {"exp?", "EXP 5000"},
        {"EXP 5", "ERR ARGUMENT"},
        {"GAIN 250", "OK"},
        {"GAIN?", "GAIN 250"},
        {"TP 1", "OK"},
        {"TP?", "TP 1"},
        {"TP 2", "ERR ARGUMENT"},
        {"MODE 1", "ERR ARGUMENT"},
        {"MODE 5", "OK"},
        {"MODE?", "MODE 5"},
        {"SIZE 800 600", "OK"},
        {"SIZE?", "SIZE 800 600"},
        {"SIZE 800", "ERR UNKNOWN"},
        {"HELLO", "ERR UNKNOWN"},
        {"", "ERR UNKNOWN"},
        {std::string(65, 'A'), "ERR LENGTH"},  // a line has at most 64 characters
    };
    for (const auto &[command, reply] : exchanges) EXPECT_EQ(SerialExchange(host, command), reply) << command;
}

struct LinkCase {
    uint32_t mode, width, height;
    uint32_t registerStatus;  // bits 8-11 of board register 1: locked, two taps, 10 bits, RGB
};

TEST(Camera, LinkStatusRegisterOneAndTheDetectedSizeFollowTheCamerasMode) {
    RunningEmulator emulator({"--boards", "birch:4"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(kModelBirch, 4));
    constexpr uint32_t kSignalsSeen = 0xF;  // clock locked, frame, line and data valid
    constexpr uint32_t kHostBits = 0x7;
    ASSERT_EQ(host.Command(CMD_BOARD_REGISTER, std::vector<uint32_t>{0, 1, 0xFF00 | kHostBits})->front(), 0u);
    const LinkCase cases[] = {
        {0, 640, 480, 0x100}, {2, 1024, 768, 0x500}, {3, 800, 600, 0x900}, {4, 2048, 1088, 0x300}, {5, 16, 4096, 0x700},
    };
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(SerialExchange(host, "MODE " + std::to_string(c.mode)), "OK");
        ASSERT_EQ(SerialExchange(host, "SIZE " + std::to_string(c.width) + " " + std::to_string(c.height)), "OK");
        EXPECT_EQ(*host.Command(CMD_CL_STATUS, {}, 5),
                  (std::vector<uint32_t>{0, kSignalsSeen, c.mode, c.width, c.height}));
        EXPECT_EQ(*host.Command(CMD_DETECT_SIGNAL, {}, 3), (std::vector<uint32_t>{0, c.width, c.height}));
        // The host's bits stay as written; the receiver's are its own.
        EXPECT_EQ(host.Command(CMD_BOARD_REGISTER, std::vector<uint32_t>{1, 1, 0})->front(),
                  c.registerStatus | kHostBits);
    }
    // The camera is the world's: a new program finds it as it was left.
    ASSERT_TRUE(host.Boot(kModelBirch, 4));
    EXPECT_EQ(SerialExchange(host, "MODE?"), "MODE 5");
}

TEST(Camera, CtlSerialShowsWhatTheCameraLastReceivedAndItsSettings) {
    RunningEmulator emulator({"--boards", "birch:3"});
    DspHost host(emulator, 0);
    ASSERT_TRUE(host.Boot(kModelBirch, 3));
    ASSERT_EQ(SerialExchange(host, "EXP 2500"), "OK");
    ASSERT_EQ(SerialExchange(host, "WHAT\x01"), "ERR UNKNOWN");
    std::string shown = CtlSerial(emulator, 0);
    for (const char *line : {"line=9600 8N1\n", "last_command=WHAT\\x01\n", "last_reply=ERR UNKNOWN\n",
                             "exposure_us=2500\n", "gain_percent=100\n", "test_pattern=0\n", "size=640x480\n"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << " in\n" << shown;
    // What is on its way is shown once it has arrived, whether or not anyone receives.
    std::vector<uint32_t> block = SendBlock(0, 1000);
    const char text[] = "TP 1\r";
    block[0] = sizeof text - 1;
    std::memcpy(block.data() + 2, text, sizeof text - 1);
    ASSERT_EQ(host.Command(CMD_SERIAL_SEND, block)->front(), sizeof text - 1);
    ASSERT_TRUE(WaitUntil([&] { return CtlSerial(emulator, 0).find("test_pattern=1\n") != std::string::npos; }));
    EXPECT_NE(CtlSerial(emulator, 0).find("last_command=TP 1\n"), std::string::npos);
}

}  // namespace
}  // namespace korvo::test
