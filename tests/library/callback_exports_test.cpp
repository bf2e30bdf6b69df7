// Exports called from inside a destination callback, on the board's service thread: each
// either works or is refused, never waits for the callback it is called from, and the board
// still works and closes afterwards.
#include "emulator_process.h"
#include "frame_gate.h"

#include <korvo/korvo.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::FrameGate;
using korvo::test::ReadStats;
using korvo::test::RunningEmulator;
using korvo::test::TempDir;

// What a callback can reach: its board, its source, its destination and its connection.
struct Session {
    KvHandle device = 0, source = 0, dest = 0, connection = 0;
};

struct InsideCase {
    const char *what;
    std::function<int(const Session &)> call;
    int expected;
};

TEST(CallbackExports, EachWorksFromInsideItsOwnBoardsCallback) {
    TempDir home;
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    RunningEmulator emulator({"--boards", "alder:2", "--fps", "200"});
    const InsideCase cases[] = {
        {"kvGetVideoStatus",
         [](const Session &s) {
             uint32_t status = 0;
             return kvGetVideoStatus(s.device, &status) == 0 ? int(status & 1) : -1;
         },
         1},
        {"kvSetInputAdjustment", [](const Session &s) { return kvSetInputAdjustment(s.device, 0, &KVADJUST_HUE, 40); },
         0},
        {"kvSetDeviceInput",
         [](const Session &s) { return kvSetDeviceInput(s.device, &KV_SOURCE_CONFIG_SVIDEO_NTSC, 0, 0) != 0 ? 0 : -1; },
         0},
        {"kvSetDestCallback on its own destination",
         [](const Session &s) { return kvSetDestCallback(s.dest, nullptr, nullptr); }, 0},
        {"kvCapture off", [](const Session &s) { return kvCapture(s.device, 0); }, 0},
        {"kvDeleteSurfaceConnection of its own connection",
         [](const Session &s) { return kvDeleteSurfaceConnection(s.connection); }, 0},
        {"kvDeleteDest of its own destination", [](const Session &s) { return kvDeleteDest(s.dest); }, 0},
        {"kvOpenDevice and kvCloseDevice of the same board",
         [](const Session &) {
             KvHandle another = kvOpenDevice(&KVDEVICE_ALDER, 0);
             return another != 0 ? kvCloseDevice(another) : -1;
         },
         0},
        // It would wait for the service thread it runs on: refused, and the board stays open.
        {"kvCloseDevice of its own board", [](const Session &s) { return kvCloseDevice(s.device); }, -1},
    };
    for (const InsideCase &c : cases) {
        SCOPED_TRACE(c.what);
        Session session;
        session.device = kvOpenDevice(&KVDEVICE_ALDER, 0);
        ASSERT_NE(session.device, 0u);
        session.source = kvSetDeviceInput(session.device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 0);
        std::vector<uint8_t> buffer(320 * 240);
        session.dest = kvCreateDestFromBuffer(buffer.data(), 320, 240, KV_FORMAT_MONO8);
        FrameGate gate;
        ASSERT_EQ(kvSetDestCallback(session.dest, &FrameGate::Callback, &gate), 0);
        session.connection = kvCreateSurfaceConnection(session.source, session.dest);
        ASSERT_NE(session.connection, 0u);

        int result = -2;
        gate.RunInsideNext([&](const KvFrameInfo &) {
            result = c.call(session);
            return 0;
        });
        ASSERT_EQ(kvCapture(session.device, 1), 0);
        ASSERT_TRUE(gate.WaitUntilActionRan()) << "the call from inside the callback did not return";
        EXPECT_EQ(result, c.expected);

        uint32_t status = 0;
        EXPECT_EQ(kvGetVideoStatus(session.device, &status), 0) << "the board still answers";
        EXPECT_EQ(kvCapture(session.device, 0), 0);
        EXPECT_EQ(kvCloseDevice(session.device), 0);
        EXPECT_EQ(ReadStats(emulator, 0)["running"], 0u) << "and closes";
        kvDeleteSurfaceConnection(session.connection);  // where the call did not delete them
        kvDeleteDest(session.dest);
    }
}

}  // namespace
