// The Camera Link board against the emulated boards: its input selection and default
// configuration from the configuration file, what each variant programs and offers, the dual
// variant's two sources, adjustments that do nothing, and the camera serial port.
#include "emulator_process.h"

#include <korvo/korvo.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

using korvo::test::ReadStats;
using korvo::test::RunningEmulator;
using korvo::test::TempDir;

class BirchBoard : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1); }

    TempDir home;
    RunningEmulator emulator{{"--boards", "birch:5"}};
};

TEST_F(BirchBoard, WithoutADefaultThereIsNoCurrentConfiguration) {
    KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH, 0);
    ASSERT_NE(device, 0u);
    EXPECT_EQ(kvSetDeviceInput(device, &KVSOURCECONFIG_CURRENT, 0, 0), 0u);
    EXPECT_EQ(ReadStats(emulator, 0)["input_selections"], 0u);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(BirchBoard, OpensWithTheCameraLinkDefaultAndTakesOnlyInputZero) {
    KvSourceConfig camera{};
    camera.configType = 3;
    camera.width = 1024;
    camera.height = 768;
    camera.pixelClock = 40000000;
    GUID id{};
    ASSERT_EQ(kvCreateSourceConfiguration(&camera, &id), 0);
    KvHandle config = kvOpenConfigW(nullptr);
    ASSERT_NE(config, 0u);
    ASSERT_EQ(kvAddCameraConfigW(config, u"Line Cam", &id), 0);
    ASSERT_EQ(kvSetConfigValueW(config, u"kvDefaultCLConfig", u"Line Cam"), 0);
    ASSERT_EQ(kvCloseConfig(config), 0);

    KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH, 0);
    ASSERT_NE(device, 0u);
    EXPECT_NE(kvSetDeviceInput(device, &KVSOURCECONFIG_CURRENT, 0, 0), 0u);
    EXPECT_EQ(ReadStats(emulator, 0)["input_selections"], 1u);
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
    for (const Case &c : {Case{0, 0, false}, Case{1, 1, false}, Case{2, 1, true}, Case{3, 1, true}}) {
        SCOPED_TRACE(c.board);
        KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH, c.board);
        ASSERT_NE(device, 0u);
        EXPECT_EQ(ReadStats(emulator, c.board)["fpga_programs"], c.fpgaPrograms);
        IBirchCLe *controls = nullptr;
        const HRESULT hr = kvGetInterfaceFromHandle(device, &IID_IBirchCLe, reinterpret_cast<void **>(&controls));
        if (c.controls) {
            ASSERT_EQ(hr, KV_S_OK);
            ASSERT_NE(controls, nullptr);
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

TEST_F(BirchVariants, TheDualCameraBoardHasTwoSourcesButTakesOnlyInputZero) {
    KvSourceConfig camera{};
    camera.configType = 3;
    camera.width = 640;
    camera.height = 480;
    GUID id{};
    ASSERT_EQ(kvCreateSourceConfiguration(&camera, &id), 0);
    struct Case {
        int board;
        bool secondSource;
    };
    for (const Case &c : {Case{1, false}, Case{3, true}}) {
        SCOPED_TRACE(c.board);
        KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH, c.board);
        ASSERT_NE(device, 0u);
        KvHandle first = kvSetDeviceInput(device, &id, 0, 0);
        KvHandle second = kvSetDeviceInput(device, &id, 1, 0);
        EXPECT_NE(first, 0u);
        EXPECT_EQ(second != 0, c.secondSource);
        EXPECT_NE(first, second);
        EXPECT_EQ(ReadStats(emulator, c.board)["input_selections"], 2u);
        EXPECT_EQ(kvSetDeviceInput(device, &id, 1, 1), 0u) << "input 1 is refused";
        EXPECT_EQ(ReadStats(emulator, c.board)["input_selections"], 2u);
        EXPECT_EQ(kvCloseDevice(device), 0);
    }
}

// Opened without the service thread, whose own commands would blur the count.
TEST_F(BirchVariants, AdjustmentsReachNothingAndReadZero) {
    KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH_NOTHREAD, 1);
    ASSERT_NE(device, 0u);
    const uint64_t before = ReadStats(emulator, 1)["commands"];
    EXPECT_EQ(kvSetInputAdjustment(device, 0, &KVADJUST_BRIGHTNESS, 200), 0);
    int value = 77;
    EXPECT_EQ(kvGetInputAdjustment(device, 0, &KVADJUST_BRIGHTNESS, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(ReadStats(emulator, 1)["commands"], before) << "nothing went to the DSP";
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(BirchVariants, SerialSendWithoutTimeMovesNothing) {
    KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH_NOTHREAD, 3);
    ASSERT_NE(device, 0u);
    EXPECT_EQ(kvSetupSerial(device, 9600, 8, 0, 1), 0);
    const uint64_t before = ReadStats(emulator, 3)["commands"];
    uint32_t length = 4;
    EXPECT_EQ(kvSendSerial(device, "ID?\r", &length, 0), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(ReadStats(emulator, 3)["commands"], before);
    EXPECT_EQ(kvSendSerial(device, "ID?\r", nullptr, 1000), -1);
    EXPECT_EQ(kvCloseDevice(device), 0);
    length = 4;
    EXPECT_EQ(kvSendSerial(device, "ID?\r", &length, 1000), -1) << "a closed handle";
}

}  // namespace
