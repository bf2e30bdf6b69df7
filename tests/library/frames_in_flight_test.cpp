// Taking things away while frames are on their way: closing the board, deleting a destination
// or its connection while the board keeps completing frames into it, or while its callback
// runs. Nothing waits for ever, nothing reaches what is gone, and the board works afterwards.
// A second destination on its own connection stands for the clock: once it has seen more
// frames, the board has had its chance to deliver into the other one as well.
#include "emulator_process.h"
#include "frame_gate.h"

#include <korvo/korvo.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::FrameGate;
using korvo::test::ReadStats;
using korvo::test::RunningEmulator;
using korvo::test::TempDir;

constexpr int kWidth = 320, kHeight = 240;

// A destination over a buffer of its own, with a gate as its callback, connected to a source.
struct Destination {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kWidth * kHeight);
    FrameGate gate;
    KvHandle dest = 0;
    KvHandle connection = 0;

    void Connect(KvHandle source) {
        dest = kvCreateDestFromBuffer(buffer.data(), kWidth, kHeight, KV_FORMAT_MONO8);
        ASSERT_NE(dest, 0u);
        ASSERT_EQ(kvSetDestCallback(dest, &FrameGate::Callback, &gate), 0);
        connection = kvCreateSurfaceConnection(source, dest);
        ASSERT_NE(connection, 0u);
    }
};

class FramesInFlight : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", home.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
        device = kvOpenDevice(&KVDEVICE_ALDER, 0);
        ASSERT_NE(device, 0u);
        source = kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 0);
        ASSERT_NE(source, 0u);
    }

    TempDir home;
    RunningEmulator emulator{{"--boards", "alder:2", "--fps", "200"}};
    KvHandle device = 0;
    KvHandle source = 0;
};

TEST_F(FramesInFlight, ClosingTheBoardWhileFramesArriveEndsThemAndTheBoardOpensAgain) {
    Destination target;
    ASSERT_NO_FATAL_FAILURE(target.Connect(source));
    ASSERT_EQ(kvCapture(device, 1), 0);
    ASSERT_TRUE(target.gate.WaitForFrames(3));

    ASSERT_EQ(kvCloseDevice(device), 0);  // capture on, connection and destination still there
    const uint64_t seen = target.gate.Frames();
    EXPECT_EQ(ReadStats(emulator, 0)["running"], 0u) << "the last user shut the board down";
    EXPECT_EQ(kvCapture(device, 0), -1) << "the handle is gone";
    // The board that would disconnect it is gone: the handle goes, the disconnect fails.
    EXPECT_EQ(kvDeleteSurfaceConnection(target.connection), -1);
    EXPECT_EQ(kvDeleteDest(target.dest), 0);

    device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ASSERT_NE(device, 0u);
    Destination next;
    ASSERT_NO_FATAL_FAILURE(next.Connect(kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 0)));
    ASSERT_EQ(kvCapture(device, 1), 0);
    ASSERT_TRUE(next.gate.WaitForFrames(3));
    EXPECT_EQ(target.gate.Frames(), seen) << "nothing reached the closed board's callback";
    EXPECT_EQ(kvDeleteSurfaceConnection(next.connection), 0);
    EXPECT_EQ(kvDeleteDest(next.dest), 0);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(FramesInFlight, ADeletedDestinationLivesUntilItsConnectionGoes) {
    Destination clock, target;
    ASSERT_NO_FATAL_FAILURE(clock.Connect(source));
    ASSERT_NO_FATAL_FAILURE(target.Connect(source));
    ASSERT_EQ(kvCapture(device, 1), 0);
    ASSERT_TRUE(target.gate.WaitForFrames(2));

    ASSERT_EQ(kvDeleteDest(target.dest), 0);
    // The connection still holds the destination: its frames go on.
    ASSERT_TRUE(target.gate.WaitForFrames(target.gate.Frames() + 3));

    ASSERT_EQ(kvDeleteSurfaceConnection(target.connection), 0);
    const uint64_t seen = target.gate.Frames();
    ASSERT_TRUE(clock.gate.WaitForFrames(clock.gate.Frames() + 5));
    EXPECT_EQ(target.gate.Frames(), seen) << "no frame after its connection went";

    EXPECT_EQ(kvCapture(device, 0), 0);
    EXPECT_EQ(kvDeleteSurfaceConnection(clock.connection), 0);
    EXPECT_EQ(kvDeleteDest(clock.dest), 0);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

// The application deletes the connection and the destination from another thread while the
// service thread is inside the destination's callback: neither waits for the callback.
TEST_F(FramesInFlight, DeletingWhileTheCallbackRunsDoesNotWaitForIt) {
    Destination clock, target;
    ASSERT_NO_FATAL_FAILURE(clock.Connect(source));
    ASSERT_NO_FATAL_FAILURE(target.Connect(source));
    target.gate.HoldNext();
    ASSERT_EQ(kvCapture(device, 1), 0);
    ASSERT_TRUE(target.gate.WaitUntilHeld());

    auto deleted = std::async(std::launch::async, [&] {
        return kvDeleteSurfaceConnection(target.connection) == 0 && kvDeleteDest(target.dest) == 0;
    });
    const bool returned = deleted.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    target.gate.Release();  // in any case, so that a failure does not hang the test
    ASSERT_TRUE(returned) << "the deletes waited for the callback";
    EXPECT_TRUE(deleted.get());

    const uint64_t seen = target.gate.Frames();
    ASSERT_TRUE(clock.gate.WaitForFrames(clock.gate.Frames() + 5)) << "the board goes on";
    EXPECT_EQ(target.gate.Frames(), seen);
    EXPECT_EQ(kvCapture(device, 0), 0);
    EXPECT_EQ(kvDeleteSurfaceConnection(clock.connection), 0);
    EXPECT_EQ(kvDeleteDest(clock.dest), 0);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

}  // namespace
