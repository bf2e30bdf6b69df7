// The Camera Link board against the emulated boards: its input selection and default
// configuration from the configuration file, what each variant programs and offers, the
// input index it takes, adjustments that do nothing, and the camera serial port.
#include "emulator_process.h"

#include <korvo/korvo.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

using korvo::test::ReadStats;
using korvo::test::RunningEmulator;
using korvo::test::TempDir;

// One emulated board, made a variant 5 by the "birch:5" argument and opened as board 0. Each test
// gets a fixture of its own, so each gets a fresh emulator and configuration directory.
class BirchBoard : public ::testing::Test {
protected:
    // Runs after both members are built, so the temporary directory already exists. Pointing
    // XDG_CONFIG_HOME at it keeps whatever configuration the library finds there private to this
    // test.
    void SetUp() override { setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1); }

    TempDir home;
    RunningEmulator emulator{{"--boards", "birch:5"}};
};

TEST_F(BirchBoard, WithoutADefaultThereIsNoCurrentConfiguration) {
    KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH, 0);
    ASSERT_NE(device, 0u);
    // With no kvDefaultCLConfig set, the current configuration has nothing to resolve to, so the
    // selection answers a zero handle. The stats check shows that no input selection reached the
    // board.
    EXPECT_EQ(kvSetDeviceInput(device, &KVSOURCECONFIG_CURRENT, 0, 0), 0u);
    EXPECT_EQ(ReadStats(emulator, 0)["input_selections"], 0u);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(BirchBoard, OpensWithTheCameraLinkDefaultAndTakesOnlyInputZero) {
    // Source configuration type 3 at 1024 by 768 with a 40 MHz pixel clock. It is created first so
    // that its GUID can be stored under a camera name.
    KvSourceConfig camera{};
    camera.configType = 3;
    camera.width = 1024;
    camera.height = 768;
    camera.pixelClock = 40000000;
    GUID id{};
    ASSERT_EQ(kvCreateSourceConfiguration(&camera, &id), 0);
    KvHandle config = kvOpenConfigW(nullptr);
    ASSERT_NE(config, 0u);
    // The camera is registered by name and kvDefaultCLConfig then names it. The board is opened
    // only after the configuration is closed.
    ASSERT_EQ(kvAddCameraConfigW(config, u"Line Cam", &id), 0);
    ASSERT_EQ(kvSetConfigValueW(config, u"kvDefaultCLConfig", u"Line Cam"), 0);
    ASSERT_EQ(kvCloseConfig(config), 0);

    KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH, 0);
    ASSERT_NE(device, 0u);
    // The current configuration now resolves to Line Cam, so selecting source 0 input 0 returns a
    // handle and the board counts exactly one input selection.
    EXPECT_NE(kvSetDeviceInput(device, &KVSOURCECONFIG_CURRENT, 0, 0), 0u);
    EXPECT_EQ(ReadStats(emulator, 0)["input_selections"], 1u);
    // Source 1 input 1 is refused on this variant, and the count stays at 1, so the refusal
    // happens before anything reaches the board.
    EXPECT_EQ(kvSetDeviceInput(device, &KVSOURCECONFIG_CURRENT, 1, 1), 0u) << "the second camera is not an input";
    EXPECT_EQ(ReadStats(emulator, 0)["input_selections"], 1u);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

// Boards 0 to 3 are the variants 2, 3, 4 and 5.
class BirchVariants : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1); }

    TempDir home;
    RunningEmulator emulator{{"--boards", "birch:2,birch:3,birch:4,birch:5"}};
};

TEST_F(BirchVariants, EachVariantProgramsItsImageAndOffersTheCameraLinkControlsOnlyOnFourAndFive) {
    struct Case {
        int board;
        uint64_t fpgaPrograms;
        bool controls;
    };
    // Board 0 (variant 2) programs no FPGA image. Like board 1 (variant 3), it answers
    // KV_E_NOTIMPL for IBirchCLe and leaves the pointer null. Boards 2 and 3 (variants 4 and 5)
    // program one image and hand out the interface.
    for (const Case &c : {Case{0, 0, false}, Case{1, 1, false}, Case{2, 1, true}, Case{3, 1, true}}) {
        SCOPED_TRACE(c.board);
        KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH, c.board);
        ASSERT_NE(device, 0u);
        // Read right after the open, so the count shows what the open itself programmed.
        EXPECT_EQ(ReadStats(emulator, c.board)["fpga_programs"], c.fpgaPrograms);
        IBirchCLe *controls = nullptr;
        const HRESULT hr = kvGetInterfaceFromHandle(device, &IID_IBirchCLe, reinterpret_cast<void **>(&controls));
        if (c.controls) {
            ASSERT_EQ(hr, KV_S_OK);
            ASSERT_NE(controls, nullptr);
            // SetControlBit succeeds while Reserved answers KV_E_NOTIMPL. Release gives back the
            // reference kvGetInterfaceFromHandle handed out.
            EXPECT_EQ(controls->SetControlBit(1), KV_S_OK);
            EXPECT_EQ(controls->Reserved(), KV_E_NOTIMPL);
            controls->Release();
        } else {
            EXPECT_EQ(hr, KV_E_NOTIMPL);
            EXPECT_EQ(controls, nullptr);
        }
        EXPECT_EQ(kvCloseDevice(device), 0);
    }
}

TEST_F(BirchVariants, InputOneIsRefusedEvenOnTheDualCameraBoard) {
    KvSourceConfig camera{};
    camera.configType = 3;
    camera.width = 640;
    camera.height = 480;
    GUID id{};
    ASSERT_EQ(kvCreateSourceConfiguration(&camera, &id), 0);
    // Boards 1 and 3 are variants 3 and 5, and board 3 is the dual-camera one. The third argument
    // of kvSetDeviceInput picks the source and the fourth picks the input, so refusing input 1
    // says nothing about source 1.
    for (int board : {1, 3}) {
        SCOPED_TRACE(board);
        KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH, board);
        ASSERT_NE(device, 0u);
        EXPECT_NE(kvSetDeviceInput(device, &id, 0, 0), 0u);
        EXPECT_EQ(ReadStats(emulator, board)["input_selections"], 1u);
        // The count staying at 1 shows the refused input never reached the board as a selection.
        EXPECT_EQ(kvSetDeviceInput(device, &id, 0, 1), 0u) << "input 1 is refused";
        EXPECT_EQ(ReadStats(emulator, board)["input_selections"], 1u);
        EXPECT_EQ(kvCloseDevice(device), 0);
    }
}

// The dual-camera board lists its second camera once open (the variant comes with the open):
// source 1 has a handle of its own there, and none on a single-camera board.
TEST_F(BirchVariants, TheDualCameraBoardHasASecondSource) {
    KvSourceConfig camera{};
    camera.configType = 3;
    camera.width = 640;
    camera.height = 480;
    GUID id{};
    ASSERT_EQ(kvCreateSourceConfiguration(&camera, &id), 0);
    // Board 2 (variant 4) answers zero for source 1. Board 3 (variant 5) answers a second,
    // distinct handle. Both sources use input 0.
    for (auto [board, dual] : {std::pair{2, false}, std::pair{3, true}}) {
        SCOPED_TRACE(board);
        KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH, board);
        ASSERT_NE(device, 0u);
        KvHandle first = kvSetDeviceInput(device, &id, 0, 0);
        KvHandle second = kvSetDeviceInput(device, &id, 1, 0);
        EXPECT_NE(first, 0u);
        if (dual) {
            EXPECT_NE(second, 0u);
            EXPECT_NE(second, first);
        } else {
            EXPECT_EQ(second, 0u);
        }
        EXPECT_EQ(kvCloseDevice(device), 0);
    }
}

// Opened without the service thread, whose own commands would blur the count.
TEST_F(BirchVariants, AdjustmentsReachNothingAndReadZero) {
    KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH_NOTHREAD, 1);
    ASSERT_NE(device, 0u);
    // Taken after the open so that the open's own commands are excluded. Any command sent by the
    // adjustment calls would raise it.
    const uint64_t before = ReadStats(emulator, 1)["commands"];
    EXPECT_EQ(kvSetInputAdjustment(device, 0, &KVADJUST_BRIGHTNESS, 200), 0);
    // 77 is a sentinel: reading back 0 shows the get wrote an answer, even though the set before
    // it reached nothing.
    int value = 77;
    EXPECT_EQ(kvGetInputAdjustment(device, 0, &KVADJUST_BRIGHTNESS, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(ReadStats(emulator, 1)["commands"], before) << "nothing went to the DSP";
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(BirchVariants, SerialSendWithoutTimeMovesNothing) {
    KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH_NOTHREAD, 3);
    ASSERT_NE(device, 0u);
    // Set up before the count is taken, so its commands are not counted against the sends.
    EXPECT_EQ(kvSetupSerial(device, 9600, 8, 0, 1), 0);
    const uint64_t before = ReadStats(emulator, 3)["commands"];
    uint32_t length = 4;
    // A zero time-out sends nothing. The call still answers 0, sets length to 0 bytes sent, and no
    // command reaches the board.
    EXPECT_EQ(kvSendSerial(device, "ID?\r", &length, 0), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(ReadStats(emulator, 3)["commands"], before);
    // A null length pointer fails with -1 even when there is time to send.
    EXPECT_EQ(kvSendSerial(device, "ID?\r", nullptr, 1000), -1);
    EXPECT_EQ(kvCloseDevice(device), 0);
    // Length was left at 0 by the earlier send and is set back to 4. The last call then differs
    // from a working send only in its handle, which is already closed.
    length = 4;
    EXPECT_EQ(kvSendSerial(device, "ID?\r", &length, 1000), -1) << "a closed handle";
}

// The value of `key` in the `key=value` lines of `ctl serial BOARD`.
std::string SerialState(const RunningEmulator &emulator, int board, const std::string &key) {
    // Runs the emulator's serial control command for this board. A non-zero exit is reported, but
    // whatever output came back is still searched.
    korvo::test::Finished shown = emulator.Ctl({"serial", std::to_string(board)});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    // Both the key and the text get a leading newline, so a key on the first line still matches
    // and a key never matches inside a longer key. For output "line=9600 8N1\nsize=640x480\n" and
    // key size, the prefix is found at 14, start is 20 and the result is 640x480.
    const std::string prefix = "\n" + key + "=";
    const std::string text = "\n" + shown.out;
    const size_t at = text.find(prefix);
    // An absent key gives an empty string, and callers passing it to std::stoull would throw
    // there.
    if (at == std::string::npos) return "";
    const size_t start = at + prefix.size();
    // When the value ends the output with no newline, find gives npos and the length npos - start
    // makes substr take everything to the end.
    return text.substr(start, text.find('\n', start) - start);
}

TEST_F(BirchVariants, SerialSetUpReachesTheLineInItsOwnOrder) {
    KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH, 3);
    ASSERT_NE(device, 0u);
    struct Case {
        int baud, dataBits, parity, stopBits;
        const char *line;
    };
    for (const Case &c :
         {Case{19200, 7, 2, 1, "19200 7E1"}, Case{4800, 8, 1, 2, "4800 8O2"}, Case{9600, 8, 0, 1, "9600 8N1"}}) {
        EXPECT_EQ(kvSetupSerial(device, c.baud, c.dataBits, c.parity, c.stopBits), 0);
        // Read right after each set-up, so the emulated line must already show it when
        // kvSetupSerial returns.
        EXPECT_EQ(SerialState(emulator, 3, "line"), c.line);
    }
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(BirchVariants, TheCameraAnswersItsIdentityAndLongSendsArriveWhole) {
    KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH, 3);
    ASSERT_NE(device, 0u);
    ASSERT_EQ(kvSetupSerial(device, 115200, 8, 0, 1), 0);
    uint32_t length = 4;
    // The whole 4-byte query must go out within 1000 ms, with length coming back as the count
    // sent.
    ASSERT_EQ(kvSendSerial(device, "ID?\r", &length, 1000), 0);
    EXPECT_EQ(length, 4u);
    char reply[64] = {};
    length = sizeof reply;
    // Up to 64 bytes within 500 ms. Length comes back as the count received, so the reply string
    // is built from exactly those bytes.
    ASSERT_EQ(kvRecvSerial(device, reply, &length, 500), 0);
    const std::string line(reply, length);
    // rfind with position 0 can only match at the start, so this checks that the reply begins with
    // KORVO. The SN3 part and the closing carriage return are checked next.
    EXPECT_EQ(line.rfind("KORVO", 0), 0u) << line;
    EXPECT_NE(line.find("SN3"), std::string::npos) << line;
    EXPECT_EQ(line.back(), '\r');

    // Longer than one chunk, and no line end: the camera only collects it.
    const uint64_t before = std::stoull(SerialState(emulator, 3, "bytes_received"));
    const std::string text(600, 'x');
    length = uint32_t(text.size());
    ASSERT_EQ(kvSendSerial(device, text.data(), &length, 10000), 0);
    EXPECT_EQ(length, 600u);
    // Polls the emulator's counter, since the bytes may still be arriving after kvSendSerial
    // returns. Requiring exactly before + 600 shows every chunk arrived once.
    EXPECT_TRUE(korvo::test::WaitUntil(
        [&] { return std::stoull(SerialState(emulator, 3, "bytes_received")) == before + 600; }));
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(BirchVariants, AReceiveWithNothingToReadEndsAfterItsTimeOut) {
    KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH, 1);
    ASSERT_NE(device, 0u);
    char buffer[32];
    uint32_t length = sizeof buffer;
    const auto started = std::chrono::steady_clock::now();
    // An empty receive is not an error: it answers 0 after waiting out the whole 300 ms and sets
    // length to 0.
    ASSERT_EQ(kvRecvSerial(device, buffer, &length, 300), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(BirchVariants, LinkStatusComesFromTheCamera) {
    KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH, 3);
    ASSERT_NE(device, 0u);
    IBirchCLe *controls = nullptr;
    ASSERT_EQ(kvGetInterfaceFromHandle(device, &IID_IBirchCLe, reinterpret_cast<void **>(&controls)), KV_S_OK);
    uint32_t width = 0, height = 0;
    // The first two outputs are passed as null and are not read. Width and height are compared
    // with the emulator's size entry, written as WIDTHxHEIGHT.
    ASSERT_EQ(controls->GetLinkStatus(nullptr, nullptr, &width, &height), KV_S_OK);
    EXPECT_EQ(std::to_string(width) + "x" + std::to_string(height), SerialState(emulator, 3, "size"));
    controls->Release();
    EXPECT_EQ(kvCloseDevice(device), 0);
}

}  // namespace
