// kvcapture stream --display: on an X server (the test runs under Xvfb) the frames show in a
// window of its own while it streams, and it ends as a plain stream does; with no display it
// refuses, saying why, before it touches a board.
#include "kvcapture_process.h"
#include "x_test_display.h"

#include <cstdlib>
#include <regex>

#include <gtest/gtest.h>

namespace {

using korvo::test::Outcome;
using korvo::test::RunKvcapture;
using korvo::test::RunningEmulator;
using korvo::test::ShowsBars;
using korvo::test::StartedKvcapture;
using korvo::test::WaitUntil;
using korvo::test::XTestDisplay;

TEST(KvcaptureDisplay, StreamShowsTheFramesInAWindowOfItsOwn) {
    XTestDisplay x;
    ASSERT_TRUE(x.Usable()) << "no X server at $DISPLAY (this test runs under xvfb-run)";
    RunningEmulator emulator{{"--boards", "alder:2", "--fps", "60"}};
    StartedKvcapture stream({"stream", "--model", "alder", "--frames", "240", "--display"});
    korvo::test::Window window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = x.FindWindow("kvcapture")) != 0; })) << stream.ErrorsSoFar();
    std::string why;
    EXPECT_TRUE(WaitUntil([&] { return ShowsBars(0, 0, 640, 480, x.Snapshot(window, 0, 0, 640, 480), 0, &why); }))
        << why;
    Outcome outcome = stream.Finish();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_TRUE(std::regex_match(outcome.out, std::regex(R"(frames=240 drops=\d+ fps=.*\n)"))) << outcome.out;
    EXPECT_EQ(x.FindWindow("kvcapture"), 0u) << "the window goes with it";
}

TEST(KvcaptureDisplay, WithoutADisplayStreamRefusesToShow) {
    RunningEmulator emulator{{"--boards", "alder:2"}};
    unsetenv("DISPLAY");
    Outcome outcome = RunKvcapture({"stream", "--model", "alder", "--display"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find("--display needs an X display, and $DISPLAY is not set"), std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.out, "");
}

}  // namespace
