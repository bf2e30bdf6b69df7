// The Alder's input selection and picture adjustments, against the emulated board.
#include "emulator_process.h"

#include <korvo/korvo.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

using korvo::test::ReadStats;
using korvo::test::RunningEmulator;
using korvo::test::TempDir;

// gtest builds a new fixture for each test, so each gets its own configuration directory through
// XDG_CONFIG_HOME, and settings one test writes do not reach another.
class AlderBoard : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1); }

    // Registers a 720x480 source configuration and answers the identifier the library assigns. A
    // failed registration counts as an expectation failure and answers an all-zero GUID.
    GUID Configuration(int32_t videoType, uint16_t standard, uint16_t syncOnGreen) {
        KvSourceConfig config{};
        config.configType = 1;
        config.width = 720;
        config.height = 480;
        config.videoStandard = standard;
        config.videoType = videoType;
        config.syncOnGreen = syncOnGreen;
        GUID id{};
        EXPECT_EQ(kvCreateSourceConfiguration(&config, &id), 0);
        return id;
    }

    TempDir home;
};

TEST_F(AlderBoard, SelectingAnInputSendsItsDecoderCode) {
    RunningEmulator emulator({"--boards", "alder:2"});
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ASSERT_NE(device, 0u);
    // RGB with syncOnGreen 0 on connector 1 sends 0xCD, the code the Alder table gives for RGB,
    // connector 1, separate sync on variant 2.
    GUID rgb = Configuration(2, 0, 0);
    EXPECT_NE(kvSetDeviceInput(device, &rgb, 0, 1), 0u);
    EXPECT_EQ(ReadStats(emulator, 0)["input_code"], 0xCDu);
    GUID sVideo = Configuration(1, 1, 1);
    EXPECT_EQ(kvSetDeviceInput(device, &sVideo, 0, 6), 0u);  // no seventh S-Video connector
    // The refused selection sent nothing, so the count stays at the one from the RGB selection.
    EXPECT_EQ(ReadStats(emulator, 0)["input_selections"], 1u);
    // Standard 4 is refused as well, and the count still stays at 1.
    GUID otherStandard = Configuration(0, 4, 1);
    EXPECT_EQ(kvSetDeviceInput(device, &otherStandard, 0, 0), 0u);
    EXPECT_EQ(ReadStats(emulator, 0)["input_selections"], 1u);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(AlderBoard, RgbBrightnessAndContrastStayOnTheHost) {
    RunningEmulator emulator({"--boards", "alder:1"});
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ASSERT_NE(device, 0u);
    GUID rgb = Configuration(2, 0, 1);
    ASSERT_NE(kvSetDeviceInput(device, &rgb, 0, 0), 0u);
    const uint64_t commands = ReadStats(emulator, 0)["commands"];
    // Brightness is set to 0x1234 and reads back as 0x1200, with its low byte dropped.
    EXPECT_EQ(kvSetInputAdjustment(device, 0, &KVADJUST_BRIGHTNESS, 0x1234), 0);
    int value = 0;
    EXPECT_EQ(kvGetInputAdjustment(device, 0, &KVADJUST_BRIGHTNESS, &value), 0);
    EXPECT_EQ(value, 0x1200);
    EXPECT_EQ(ReadStats(emulator, 0)["commands"], commands);  // nothing went to the DSP
    // Selecting the input again resets brightness to 0x8000.
    ASSERT_NE(kvSetDeviceInput(device, &rgb, 0, 0), 0u);
    EXPECT_EQ(kvGetInputAdjustment(device, 0, &KVADJUST_BRIGHTNESS, &value), 0);
    EXPECT_EQ(value, 0x8000);
    // Hue is the DSP's, also on RGB.
    EXPECT_EQ(kvSetInputAdjustment(device, 0, &KVADJUST_HUE, 40), 0);
    EXPECT_EQ(kvGetInputAdjustment(device, 0, &KVADJUST_HUE, &value), 0);
    EXPECT_EQ(value, 40);
    // A null output pointer answers -1.
    EXPECT_EQ(kvGetInputAdjustment(device, 0, &KVADJUST_HUE, nullptr), -1);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(AlderBoard, OpensWithTheDefaultsOfTheConfigurationFile) {
    RunningEmulator emulator({"--boards", "alder:1"});
    GUID yPbPr = Configuration(3, 0, 0);
    // Writes the configuration file in this test's own directory: a camera configuration named
    // Studio, then defaults that name it and connector "0x2".
    KvHandle config = kvOpenConfigW(nullptr);
    ASSERT_NE(config, 0u);
    ASSERT_EQ(kvAddCameraConfigW(config, u"Studio", &yPbPr), 0);
    ASSERT_EQ(kvSetConfigValueW(config, u"kvDefaultAnalogConfig", u"Studio"), 0);
    ASSERT_EQ(kvSetConfigValueW(config, u"kvDefaultAnalogConfigInput", u"0x2"), 0);
    ASSERT_EQ(kvCloseConfig(config), 0);

    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ASSERT_NE(device, 0u);
    // KVSOURCECONFIG_CURRENT with connector -1 takes the configuration file's defaults.
    EXPECT_NE(kvSetDeviceInput(device, &KVSOURCECONFIG_CURRENT, 0, -1), 0u);
    EXPECT_EQ(ReadStats(emulator, 0)["input_code"], 0xDEu);  // YPbPr, connector 2, separate sync
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(AlderBoard, AMissingDefaultLeavesTheBuiltInComposite) {
    RunningEmulator emulator({"--boards", "alder:1"});
    KvHandle config = kvOpenConfigW(nullptr);
    // The default names a configuration that was never added.
    ASSERT_EQ(kvSetConfigValueW(config, u"kvDefaultAnalogConfig", u"Nowhere"), 0);
    ASSERT_EQ(kvCloseConfig(config), 0);
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ASSERT_NE(device, 0u);
    EXPECT_NE(kvSetDeviceInput(device, &KVSOURCECONFIG_CURRENT, 0, -1), 0u);
    // The fallback is composite with input code 0x00, and it is still selected once.
    EXPECT_EQ(ReadStats(emulator, 0)["input_code"], 0x00u);
    EXPECT_EQ(ReadStats(emulator, 0)["input_selections"], 1u);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

}  // namespace
