// The view's capture destinations against the emulated boards: frames of the main destination
// reach the target with the board's picture, the gate, the Cedar's four quarters composed into
// one picture, and a second setup that only changes parameters. Each test runs in a process of
// its own (ctest runs them so): the library keeps the device memory of the first machine it met.
// A test's recorder is made before its destinations and so outlives them: a frame already on
// its way when capture stops is still handed to it until the destinations are deleted.
#include "live/capture_dests.h"

#include "emulator_process.h"
#include "frame_recorder.h"

#include <korvo/korvo.h>

#include <pattern.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::RunningEmulator;
using korvo::test::TempDir;
using korvo::viewer::CCaptureDests;
using korvo::viewer::test::FrameRecorder;
using korvo::viewer::test::RecordedFrame;

constexpr int kFormat = 32;  // the viewer's destinations: blue, green, red, unused

// The emulator's picture of `scene` in a width x height destination of 32-bit pixels.
std::vector<uint8_t> Drawn(korvo::pattern::Scene scene, uint32_t width, uint32_t height) {
    const korvo::pattern::Layout layout = korvo::pattern::StandardLayout(KV_FORMAT_RGB32, width, height);
    korvo::pattern::Generator generator(layout, {}, scene);
    std::vector<uint8_t> image(layout.Size());
    generator.Render(0, image);
    return image;
}

// Whether the part of `picture` (`pictureWidth` pixels a row) whose top left corner is at
// (left, top) shows the still parts of `drawn` (width x height): a line through the bars and
// the band where the board and input are stamped. The marker and the counter move.
bool ShowsStill(const std::vector<uint8_t> &picture, int pictureWidth, int left, int top,
                const std::vector<uint8_t> &drawn, uint32_t width, uint32_t height) {
    const korvo::pattern::Geometry geometry = korvo::pattern::GeometryOf(width, height);
    auto rowMatches = [&](uint32_t row, uint32_t from, uint32_t count) {
        const size_t inPicture = ((size_t(top) + row) * pictureWidth + left + from) * 4;
        const size_t inDrawn = (size_t(row) * width + from) * 4;
        if (inPicture + count * 4 > picture.size()) return false;
        return std::equal(drawn.begin() + inDrawn, drawn.begin() + inDrawn + count * 4, picture.begin() + inPicture);
    };
    if (!rowMatches(10, 0, width)) return false;
    for (uint32_t row = geometry.label.y; row < geometry.label.y + geometry.label.height; ++row) {
        if (!rowMatches(row, geometry.label.x, geometry.label.width)) return false;
    }
    return true;
}

class CaptureDests : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1); }

    TempDir home;
};

TEST_F(CaptureDests, MainFramesReachTheTargetWithTheBoardsPicture) {
    RunningEmulator emulator({"--boards", "alder:2", "--fps", "100"});
    const KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ASSERT_NE(device, 0u);
    {
        FrameRecorder recorder;
        CCaptureDests dests;
        ASSERT_EQ(dests.setup(720, 480, kFormat), 0);
        dests.setTarget(&recorder);
        const KvHandle source = kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 0);
        ASSERT_NE(source, 0u);
        const KvHandle connection = kvCreateSurfaceConnection(source, dests.mainDestination());
        ASSERT_NE(connection, 0u);
        ASSERT_EQ(kvCapture(device, 1), 0);

        const std::vector<uint8_t> drawn = Drawn({0, 0}, 720, 480);
        EXPECT_TRUE(recorder.waitFor([&](const RecordedFrame &frame) {
            return frame.width == 720 && frame.height == 480 && frame.bits == kFormat &&
                   frame.info.destHandle == dests.mainDestination() &&
                   ShowsStill(frame.pixels, 720, 0, 0, drawn, 720, 480);
        }));
        const std::vector<uint8_t> otherInput = Drawn({0, 1}, 720, 480);
        for (const RecordedFrame &frame : recorder.frames())
            EXPECT_FALSE(ShowsStill(frame.pixels, 720, 0, 0, otherInput, 720, 480)) << "the label tells the input";

        EXPECT_EQ(kvCapture(device, 0), 0);
        EXPECT_EQ(kvDeleteSurfaceConnection(connection), 0);
    }
    EXPECT_EQ(kvCloseDevice(device), 0);
}

// The gate as the capture items set it, driven by records of the main destination: each step
// sets the trigger state, then one frame arrives.
TEST_F(CaptureDests, TheGatePassesMainFramesByLimitModeAndTriggerState) {
    struct Case {
        const char *name;
        int mode, limit;
        std::vector<int> triggerStates;  // before each frame
        std::vector<bool> passes;
    };
    const Case cases[] = {
        {"no limit passes all", 0, CCaptureDests::kNoLimit, {-1, 1, 0, 0, 1, 0}, {true, true, true, true, true, true}},
        {"limit 1, mode 0: up to the first frame at level 0",
         0,
         1,
         {-1, 1, 1, 0, 0, 1, 0},
         {true, true, true, true, false, false, false}},
        {"limit 1, mode 1: up to the first frame at level 1", 1, 1, {0, 0, 1, 1, 0}, {true, true, true, false, false}},
        {"limit 2, mode 0: two frames at level 0", 0, 2, {0, 1, 0, 0, 1}, {true, true, true, false, false}},
    };
    RunningEmulator emulator({"--boards", "alder:2"});
    FrameRecorder recorder;
    CCaptureDests dests;
    recorder.copyPixels = false;
    ASSERT_EQ(dests.setup(720, 480, kFormat), 0);
    dests.setTarget(&recorder);
    KvFrameInfo info{};
    info.destHandle = dests.mainDestination();
    info.width = 720;
    info.height = 480;
    auto passes = [&] {
        const uint64_t before = recorder.count();
        EXPECT_EQ(CCaptureDests::destinationCallback(&dests, &info), 0);
        return recorder.count() == before + 1;
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        dests.setTriggerState(-1);
        dests.setGate(each.mode, each.limit);
        for (size_t step = 0; step < each.triggerStates.size(); ++step) {
            dests.setTriggerState(each.triggerStates[step]);
            EXPECT_EQ(passes(), each.passes[step]) << "frame " << step;
        }
    }
    // Live opens a closed gate again; a triggered item closes it after one more frame at the level.
    dests.setGate(0, CCaptureDests::kNoLimit);
    EXPECT_TRUE(passes());
    dests.setGate(0, 1);
    dests.setTriggerState(0);
    EXPECT_TRUE(passes());
    EXPECT_FALSE(passes());
}

// Frames of the four quarters, each composed into its place of the picture; q = min(H / 2, 288).
TEST_F(CaptureDests, TheCedarsQuartersComposeOnePictureEachInItsPlace) {
    struct Case {
        const char *name;
        const GUID *config;
        int width, height;  // of the setup
        int quarterHeight;
    };
    const Case cases[] = {
        {"ntsc", &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 720, 480, 240},
        {"pal", &KV_SOURCE_CONFIG_COMPOSITE_PAL, 720, 576, 288},
        {"taller than two quarters", &KV_SOURCE_CONFIG_COMPOSITE_PAL, 720, 640, 288},
    };
    RunningEmulator emulator({"--boards", "cedar:1", "--fps", "50"});
    const KvHandle device = kvOpenDevice(&KVDEVICE_CEDAR, 0);
    ASSERT_NE(device, 0u);
    {
        FrameRecorder recorder;
        CCaptureDests dests;
        dests.setTarget(&recorder);
        for (const Case &each : cases) {
            SCOPED_TRACE(each.name);
            ASSERT_EQ(dests.setup(each.width, each.height, kFormat), 0);
            std::array<KvHandle, CCaptureDests::kQuarters> sources{};
            for (int i = 0; i < CCaptureDests::kQuarters; ++i) {
                sources[i] = kvSetDeviceInput(device, each.config, i, 0);
                ASSERT_NE(sources[i], 0u);
            }
            dests.connectQuad(sources);
            ASSERT_EQ(kvCapture(device, 1), 0);
            std::array<std::vector<uint8_t>, CCaptureDests::kQuarters> drawn;
            for (uint32_t i = 0; i < CCaptureDests::kQuarters; ++i)
                drawn[i] = Drawn({0, i}, CCaptureDests::kQuarterWidth, each.quarterHeight);
            const bool composed = recorder.waitFor([&](const RecordedFrame &frame) {
                if (frame.width != each.width || frame.height != each.height || frame.bits != kFormat) return false;
                if (frame.info.height != uint32_t(each.quarterHeight)) return false;
                for (int i = 0; i < CCaptureDests::kQuarters; ++i) {
                    const int left = (each.width / 2) * (i % 2), top = (each.height / 2) * (i / 2);
                    if (!ShowsStill(frame.pixels, each.width, left, top, drawn[i], CCaptureDests::kQuarterWidth,
                                    each.quarterHeight))
                        return false;
                }
                return true;
            });
            EXPECT_TRUE(composed);
            EXPECT_EQ(kvCapture(device, 0), 0);
            dests.releaseQuadConnections();
        }
    }
    EXPECT_EQ(kvCloseDevice(device), 0);
}

// A second setup with the format of the first keeps the destinations and resizes the quarters;
// another format makes a new main destination over the same memory.
TEST_F(CaptureDests, ASecondSetupWithTheSameFormatOnlyChangesParameters) {
    RunningEmulator emulator({"--boards", "cedar:1", "--fps", "50"});
    const KvHandle device = kvOpenDevice(&KVDEVICE_CEDAR, 0);
    ASSERT_NE(device, 0u);
    {
        FrameRecorder recorder;
        CCaptureDests dests;
        recorder.copyPixels = false;
        dests.setTarget(&recorder);
        ASSERT_EQ(dests.setup(720, 480, kFormat), 0);
        const KvHandle main = dests.mainDestination();
        ASSERT_NE(main, 0u);

        ASSERT_EQ(dests.setup(720, 576, kFormat), 0);
        EXPECT_EQ(dests.mainDestination(), main);
        std::array<KvHandle, CCaptureDests::kQuarters> sources{};
        for (int i = 0; i < CCaptureDests::kQuarters; ++i)
            sources[i] = kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_PAL, i, 0);
        dests.connectQuad(sources);
        ASSERT_EQ(kvCapture(device, 1), 0);
        EXPECT_TRUE(recorder.waitFor([](const RecordedFrame &frame) {
            return frame.width == 720 && frame.height == 576 && frame.info.width == 360 && frame.info.height == 288;
        })) << "the quarters take the new height";
        EXPECT_EQ(kvCapture(device, 0), 0);
        dests.releaseQuadConnections();

        ASSERT_EQ(dests.setup(720, 576, 24), 0);
        EXPECT_NE(dests.mainDestination(), 0u);
        EXPECT_NE(dests.mainDestination(), main);
    }
    EXPECT_EQ(kvCloseDevice(device), 0);
}

// Birch boards take the picture's size, the width down to a multiple of 4, until the next setup.
TEST_F(CaptureDests, TheDestinationSizeOfABirchRoundsTheWidthDown) {
    RunningEmulator emulator({"--boards", "birch:5", "--fps", "50"});
    const KvHandle device = kvOpenDevice(&KVDEVICE_BIRCH, 0);
    ASSERT_NE(device, 0u);
    {
        FrameRecorder recorder;
        CCaptureDests dests;
        recorder.copyPixels = false;
        dests.setTarget(&recorder);
        ASSERT_EQ(dests.setup(720, 480, kFormat), 0);
        EXPECT_EQ(dests.setDestinationSize(-1, 480), -1);
        EXPECT_EQ(dests.setDestinationSize(640, -1), -1);
        ASSERT_EQ(dests.setDestinationSize(643, 400), 0);
        KvSourceConfig camera{};
        camera.configType = 3;  // Camera Link
        camera.width = 1024;
        camera.height = 768;
        camera.pixelClock = 40000000;
        GUID cameraId{};
        ASSERT_EQ(kvCreateSourceConfiguration(&camera, &cameraId), 0);
        const KvHandle source = kvSetDeviceInput(device, &cameraId, 0, 0);
        ASSERT_NE(source, 0u);
        const KvHandle connection = kvCreateSurfaceConnection(source, dests.mainDestination());
        ASSERT_NE(connection, 0u);
        ASSERT_EQ(kvCapture(device, 1), 0);
        EXPECT_TRUE(
            recorder.waitFor([](const RecordedFrame &frame) { return frame.width == 640 && frame.height == 400; }));
        EXPECT_EQ(kvCapture(device, 0), 0);
        EXPECT_EQ(kvDeleteSurfaceConnection(connection), 0);

        // The input applied again, as the view does it: the main destination takes the source's size.
        ASSERT_EQ(dests.setup(720, 480, kFormat), 0);
        const KvHandle again =
            kvCreateSurfaceConnection(kvSetDeviceInput(device, &cameraId, 0, 0), dests.mainDestination());
        ASSERT_NE(again, 0u);
        ASSERT_EQ(kvCapture(device, 1), 0);
        EXPECT_TRUE(
            recorder.waitFor([](const RecordedFrame &frame) { return frame.width == 1024 && frame.height == 768; }));
        EXPECT_EQ(kvCapture(device, 0), 0);
        EXPECT_EQ(kvDeleteSurfaceConnection(again), 0);
    }
    EXPECT_EQ(kvCloseDevice(device), 0);
}

}  // namespace
