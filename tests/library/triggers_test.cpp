// Trigger lines through the exports, against emulated boards whose program handles the
// trigger commands itself and against boards whose program leaves them to the library: the
// same calls must end in the same line states, and input edges must reach the callback.
#include "emulator_process.h"

#include <korvo/korvo.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::RunInChild;
using korvo::test::RunningEmulator;
using korvo::test::TempDir;

std::vector<std::string> EmulatorArguments(const char *boards, bool legacy) {
    std::vector<std::string> arguments = {"--boards", boards};
    if (legacy) arguments.push_back("--legacy-triggers");
    return arguments;
}

std::string CtlTriggers(const RunningEmulator &emulator, unsigned board) {
    korvo::test::Finished shown = emulator.Ctl({"triggers", std::to_string(board)});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    return shown.out;
}

void CtlTrigger(const RunningEmulator &emulator, unsigned board, int line, const char *level) {
    korvo::test::Finished done = emulator.Ctl({"trigger", std::to_string(board), std::to_string(line), level});
    ASSERT_EQ(done.exitCode, 0) << done.err;
}

// The level `ctl triggers` shows for each line.
std::map<int, uint32_t> ShownLevels(const std::string &shown) {
    std::map<int, uint32_t> levels;
    std::istringstream rows(shown);
    int line = 0;
    std::string rest;
    while (rows >> line && std::getline(rows, rest)) {
        const size_t at = rest.find("level=");
        if (at != std::string::npos) levels[line] = uint32_t(rest[at + 6] - '0');
    }
    return levels;
}

// --- The same calls on both paths ----------------------------------------------------------

struct BoardUnderTest {
    const GUID *type;
    int index;
    unsigned emulatorBoard;
};

// An Alder, a Cedar, and a Cedar of the variant that sets its strobe lines by the
// alternative command.
const char kThreeBoards[] = "alder:2,cedar:1,cedar:2";
const BoardUnderTest kBoards[] = {{&KVDEVICE_ALDER, 0, 0}, {&KVDEVICE_CEDAR, 0, 1}, {&KVDEVICE_CEDAR, 1, 2}};

// One kvSetTriggerStateEx call and what it answers.
struct Step {
    int line, state, a, b, c, d;
    int answer;
};
const Step kSteps[] = {
    {0, KV_TRIGGER_HIGH, 40, 8, 0, 0, 0},  // forced high, with a pulse
    {1, KV_TRIGGER_LOW, -1, -1, -1, 0, 0},
    {2, KV_TRIGGER_HIGH, -1, -1, -1, 0, 0},
    {3, KV_TRIGGER_HIGH, -1, -1, -1, 0, 0},
    {3, KV_TRIGGER_RELEASE, -1, -1, -1, 0, 0},  // follows its input again
    {5, KV_TRIGGER_LOW, -1, -1, -1, 0, 0},      // its input is high
    {9, KV_TRIGGER_HIGH, -1, -1, -1, 0, 0},
    {11, KV_TRIGGER_HIGH, -1, -1, -1, 0, 0},
    {11, 7, -1, -1, -1, 0, 0},                   // a state that changes nothing
    {13, KV_TRIGGER_RELEASE, -1, -1, -1, 0, 0},  // any state but low switches a relay on
    {14, KV_TRIGGER_HIGH, -1, -1, -1, 0, 0},
    {14, KV_TRIGGER_LOW, -1, -1, -1, 0, 0},
    {15, KV_TRIGGER_HIGH, -1, -1, -1, 0, 0},
    {4, KV_TRIGGER_HIGH, -1, -1, -1, 5, -1},   // a fourth argument is refused
    {16, KV_TRIGGER_HIGH, -1, -1, -1, 0, -1},  // past the last line
};
const int kInputsHigh[] = {3, 5, 6};

// Set by the test before each child runs.
const RunningEmulator *emulatorOfChild = nullptr;
std::string reportOfChild;

// In a fresh process: every call on every board, and what the exports and `ctl triggers`
// show afterwards, written to the report file.
void ApplyTheSameCallsOnEveryBoard() {
    std::ofstream report(reportOfChild);
    for (const BoardUnderTest &board : kBoards) {
        SCOPED_TRACE(board.emulatorBoard);
        for (int line : kInputsHigh) CtlTrigger(*emulatorOfChild, board.emulatorBoard, line, "1");
        KvHandle device = kvOpenDevice(board.type, board.index);
        ASSERT_NE(device, 0u);
        const std::string before = CtlTriggers(*emulatorOfChild, board.emulatorBoard);

        const int count = kvGetTriggerCount(device);
        EXPECT_EQ(count, 16);
        report << "board " << board.emulatorBoard << " count " << count << "\n";
        for (int line = 0; line < count; ++line) {
            uint32_t caps = 0xEE;
            EXPECT_EQ(kvGetTriggerCaps(device, line, &caps), 0);
            report << "caps " << line << " " << caps << "\n";
        }
        for (const Step &step : kSteps) {
            const int answer = kvSetTriggerStateEx(device, step.line, step.state, step.a, step.b, step.c, step.d);
            EXPECT_EQ(answer, step.answer) << "line " << step.line << " state " << step.state;
        }
        EXPECT_EQ(kvSetTriggerState(device, 12, KV_TRIGGER_HIGH), 0);

        const std::string after = CtlTriggers(*emulatorOfChild, board.emulatorBoard);
        EXPECT_NE(after, before);
        std::map<int, uint32_t> shown = ShownLevels(after);
        ASSERT_EQ(shown.size(), size_t(count));
        for (int line = 0; line < count; ++line) {
            uint32_t state = 0xEE;
            EXPECT_EQ(kvGetTriggerState(device, line, &state), 0);
            EXPECT_EQ(state, shown[line]) << "line " << line << " answers the level the board shows";
        }
        uint32_t state = 0xEE;
        EXPECT_EQ(kvGetTriggerState(device, count, &state), -1);
        report << after;
        EXPECT_EQ(kvCloseDevice(device), 0);
    }
}

TEST(TriggerPaths, TheSameCallsEndInTheSameLineStatesWhoeverDrivesTheLines) {
    TempDir reports;
    std::string shown[2];
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "the library drives the lines" : "the program drives the lines");
        RunningEmulator emulator(EmulatorArguments(kThreeBoards, legacy));
        emulatorOfChild = &emulator;
        reportOfChild = reports.Path() + (legacy ? "/legacy" : "/program");
        ASSERT_TRUE(RunInChild(ApplyTheSameCallsOnEveryBoard));
        std::ifstream report(reportOfChild);
        shown[legacy] = {std::istreambuf_iterator<char>(report), {}};
    }
    EXPECT_FALSE(shown[0].empty());
    EXPECT_EQ(shown[1], shown[0]);
}

// --- The trigger callback ------------------------------------------------------------------

// What a trigger callback saw, call by call.
class TriggerRecorder {
public:
    struct Change {
        uint32_t line, level;
        bool operator==(const Change &) const = default;
    };

    static int32_t Callback(void *context, const KvTriggerInfo *info) {
        auto *self = static_cast<TriggerRecorder *>(context);
        std::vector<Change> changes;
        bool reservedZero =
            std::all_of(std::begin(info->reserved), std::end(info->reserved), [](uint8_t b) { return !b; });
        for (uint32_t i = 0; i < info->count; ++i) {
            const KvTriggerEvent &event = info->events[i];
            changes.push_back({event.line, event.level});
            reservedZero &=
                std::all_of(std::begin(event.reserved), std::end(event.reserved), [](uint8_t b) { return !b; });
        }
        std::lock_guard guard(self->mutex_);
        self->calls_.push_back(std::move(changes));
        self->reservedZero_ &= reservedZero;
        self->changed_.notify_all();
        return 0;
    }

    // False when there are not `count` calls within ten seconds.
    bool WaitForCalls(size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_.size() >= count; });
    }
    std::vector<std::vector<Change>> Calls() {
        std::lock_guard guard(mutex_);
        return calls_;
    }
    bool ReservedZero() {
        std::lock_guard guard(mutex_);
        return reservedZero_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<Change>> calls_;
    bool reservedZero_ = true;
};

std::ostream &operator<<(std::ostream &out, const TriggerRecorder::Change &c) {
    return out << c.line << "=" << c.level;
}

class TriggerCallback : public ::testing::TestWithParam<bool> {};

TEST_P(TriggerCallback, AnInputEdgeReachesItUntilItIsRemoved) {
    RunningEmulator emulator(EmulatorArguments("alder:2,cedar:1", GetParam()));
    const BoardUnderTest boards[] = {{&KVDEVICE_ALDER, 0, 0}, {&KVDEVICE_CEDAR, 0, 1}};
    for (const BoardUnderTest &board : boards) {
        SCOPED_TRACE(board.emulatorBoard);
        KvHandle device = kvOpenDevice(board.type, board.index);
        ASSERT_NE(device, 0u);
        TriggerRecorder first;
        ASSERT_EQ(kvSetTriggerCallback(device, &TriggerRecorder::Callback, &first), 0);
        CtlTrigger(emulator, board.emulatorBoard, 5, "1");
        ASSERT_TRUE(first.WaitForCalls(1));
        CtlTrigger(emulator, board.emulatorBoard, 10, "1");
        CtlTrigger(emulator, board.emulatorBoard, 5, "0");
        ASSERT_TRUE(first.WaitForCalls(3));
        using Changes = std::vector<TriggerRecorder::Change>;
        EXPECT_EQ(first.Calls(), (std::vector<Changes>{{{5, 1}}, {{10, 1}}, {{5, 0}}}));
        EXPECT_TRUE(first.ReservedZero());

        // Events are taken in order: once the second callback has the edge after the one
        // sent while none was installed, that one has gone by.
        ASSERT_EQ(kvSetTriggerCallback(device, nullptr, nullptr), 0);
        CtlTrigger(emulator, board.emulatorBoard, 6, "1");
        TriggerRecorder second;
        ASSERT_EQ(kvSetTriggerCallback(device, &TriggerRecorder::Callback, &second), 0);
        CtlTrigger(emulator, board.emulatorBoard, 7, "1");
        ASSERT_TRUE(second.WaitForCalls(1));
        EXPECT_EQ(first.Calls().size(), 3u) << "removed, it saw no more edges";
        EXPECT_EQ(kvCloseDevice(device), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(WhoeverDrivesTheLines, TriggerCallback, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Library" : "Program"; });

}  // namespace
