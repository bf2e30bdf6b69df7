// The Camera Link board's input selection and its default configuration from the
// configuration file, against the emulated board.
#include "emulator_process.h"

#include <korvo/korvo.h>

#include <cstdlib>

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

}  // namespace
