// kvcapture's trigger commands and grab --on-trigger as a user runs them: separate processes
// against a running emulator whose trigger inputs the test drives and whose line states it
// reads back with `korvo-emulator ctl`.
#include "emulator_process.h"
#include "kvcapture_process.h"

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::Joined;
using korvo::test::Outcome;
using korvo::test::RunKvcapture;
using korvo::test::RunningEmulator;
using korvo::test::StartedKvcapture;
using korvo::test::TempDir;
using korvo::test::WaitUntil;

// The two ways the trigger commands reach the lines: the board's program does the work, or
// (--legacy-triggers) it leaves it to the library, which drives the trigger logic itself.
const std::vector<std::string> kTriggerModes[] = {{}, {"--legacy-triggers"}};

std::vector<std::string> Boards(const std::vector<std::string> &mode) {
    std::vector<std::string> arguments = {"--boards", "alder:2", "--fps", "300"};
    arguments.insert(arguments.end(), mode.begin(), mode.end());
    return arguments;
}

void Ctl(const RunningEmulator &emulator, const std::vector<std::string> &arguments) {
    auto finished = emulator.Ctl(arguments);
    ASSERT_EQ(finished.exitCode, 0) << Joined(arguments) << ": " << finished.err;
}

// What `ctl triggers 0` says of each trigger line of the Alder board, by line.
std::map<int, std::string> EmulatedLines(const RunningEmulator &emulator) {
    std::map<int, std::string> shown;
    std::istringstream lines(emulator.Ctl({"triggers", "0"}).out);
    for (std::string text; std::getline(lines, text);)
        if (!text.empty()) shown[std::stoi(text)] = text;
    return shown;
}

// What a set does holds while the board's program runs, that is while some process has the
// board open: the last one to close it stops the program, and the next one to open it starts
// one afresh, with nothing forced and every relay off. A kvcapture waiting on line 7 holds the
// board across the separate processes below, as a user's capture program would; each set
// leaves the lines the earlier processes set as they were, also those of its own group.
TEST(KvcaptureTrigger, ListGetAndSetShowAndChangeTheBoardsLines) {
    for (const auto &mode : kTriggerModes) {
        SCOPED_TRACE(Joined(mode));
        RunningEmulator emulator(Boards(mode));
        StartedKvcapture holder({"trigger", "wait", "7", "--model", "alder"});
        ASSERT_TRUE(WaitUntil([&] {
            return holder.ErrorsSoFar().find("waiting on trigger line 7") != std::string::npos;
        })) << holder.ErrorsSoFar();
        Ctl(emulator, {"trigger", "0", "5", "1"});

        Outcome list = RunKvcapture({"trigger", "list", "--model", "alder"});
        EXPECT_EQ(list.exitCode, 0) << list.err;
        std::string expected;
        for (int line = 0; line < 16; ++line)
            expected += std::to_string(line) + " caps=" +
                        (line < 4    ? "input,output,strobe"
                         : line < 12 ? "input,output"
                                     : "output,relay") +
                        " level=" + (line == 5 ? "1" : "0") + "\n";
        EXPECT_EQ(list.out, expected);

        struct Case {
            std::vector<std::string> set;
            const char *emulated;  // what ctl triggers then says of the line
            const char *level;     // what trigger get then prints
        };
        const Case cases[] = {
            {{"2", "high"}, "2 level=1 input=0 forced=high", "1\n"},
            {{"5", "low"}, "5 level=0 input=1 forced=low", "0\n"},
            {{"5", "release"}, "5 level=1 input=1 forced=no", "1\n"},
            {{"11", "high"}, "11 level=1 input=0 forced=high", "1\n"},
            {{"4", "low"}, "4 level=0 input=0 forced=low", "0\n"},
            {{"13", "high"}, "13 level=1 input=0 forced=no relay=on", "1\n"},
            {{"14", "release"}, "14 level=1 input=0 forced=no relay=on", "1\n"},
            {{"14", "low"}, "14 level=0 input=0 forced=no relay=off", "0\n"},
            {{"0", "high", "40", "8"}, "0 level=1 input=0 forced=high pulse=-9,-1", "1\n"},
            {{"12", "high", "-1", "-1", "-1", "0"}, "12 level=1 input=0 forced=no relay=on", "1\n"},
        };
        std::map<int, std::string> setSoFar;  // line -> what ctl triggers says of it
        for (const Case &c : cases) {
            SCOPED_TRACE(Joined(c.set));
            std::vector<std::string> set = {"trigger", "set"};
            set.insert(set.end(), c.set.begin(), c.set.end());
            set.insert(set.end(), {"--model", "alder"});
            Outcome setting = RunKvcapture(set);
            EXPECT_EQ(setting.exitCode, 0) << setting.err;
            setSoFar[std::stoi(c.set[0])] = c.emulated;
            std::map<int, std::string> shown = EmulatedLines(emulator);
            for (const auto &[line, emulated] : setSoFar) EXPECT_EQ(shown[line], emulated);
            Outcome get = RunKvcapture({"trigger", "get", c.set[0], "--model", "alder"});
            EXPECT_EQ(get.exitCode, 0) << get.err;
            EXPECT_EQ(get.out, c.level);
        }

        // A fourth extra argument other than 0 is refused on both paths, and changes nothing.
        Outcome refused = RunKvcapture({"trigger", "set", "1", "high", "-1", "-1", "-1", "1", "--model", "alder"});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.err.find("kvcapture: the board refuses that setting of trigger line 1"), std::string::npos)
            << refused.err;
        EXPECT_EQ(EmulatedLines(emulator)[1], "1 level=0 input=0 forced=no");

        Ctl(emulator, {"trigger", "0", "7", "1"});
        EXPECT_EQ(holder.Finish().exitCode, 0);
    }
}

// The edges `wait` prints: "line=L level=0|1 time=SECONDS", the times never going back.
std::vector<std::pair<std::string, double>> ReadEdges(const std::string &out) {
    std::vector<std::pair<std::string, double>> edges;
    const std::regex edgeLine(R"(line=(\d+ level=[01]) time=(\d+\.\d{6})\n)");
    for (std::sregex_iterator it(out.begin(), out.end(), edgeLine), end; it != end; ++it)
        edges.emplace_back((*it)[1], std::stod((*it)[2]));
    return edges;
}

TEST(KvcaptureTrigger, WaitPrintsEachEdgeOnItsLineAsItComes) {
    for (const auto &mode : kTriggerModes) {
        SCOPED_TRACE(Joined(mode));
        RunningEmulator emulator(Boards(mode));
        StartedKvcapture wait({"trigger", "wait", "3", "--edges", "3", "--timeout", "5000", "--model", "alder"});
        ASSERT_TRUE(WaitUntil([&] {
            return wait.ErrorsSoFar().find("waiting on trigger line 3") != std::string::npos;
        })) << wait.ErrorsSoFar();
        // Edges on other lines than 3 are not its.
        const std::pair<const char *, const char *> levels[] = {
            {"3", "1"}, {"4", "1"}, {"3", "0"}, {"2", "1"}, {"3", "1"}};
        for (const auto &[line, level] : levels) Ctl(emulator, {"trigger", "0", line, level});
        Outcome waited = wait.Finish();
        EXPECT_EQ(waited.exitCode, 0) << waited.err;
        auto edges = ReadEdges(waited.out);
        ASSERT_EQ(edges.size(), 3u) << waited.out;
        EXPECT_EQ(edges[0].first, "3 level=1");
        EXPECT_EQ(edges[1].first, "3 level=0");
        EXPECT_EQ(edges[2].first, "3 level=1");
        EXPECT_LE(edges[0].second, edges[1].second);
        EXPECT_LE(edges[1].second, edges[2].second);
    }
}

TEST(KvcaptureTrigger, GrabOnTriggerSavesOneFramePerEdge) {
    RunningEmulator emulator(Boards({}));
    TempDir out;
    const std::string pattern = out.Path() + "/part-%d.bmp";
    Ctl(emulator, {"trigger", "0", "2", "pulse", "5"});
    Outcome grab = RunKvcapture(
        {"grab", "--model", "alder", "--on-trigger", "2", "--frames", "3", "--timeout", "5000", "--output", pattern});
    EXPECT_EQ(grab.exitCode, 0) << grab.err;
    EXPECT_EQ(grab.out, out.Path() + "/part-0.bmp\n" + out.Path() + "/part-1.bmp\n" + out.Path() + "/part-2.bmp\n");
    for (int part = 0; part < 3; ++part)
        EXPECT_TRUE(korvo::test::PathExists(out.Path() + "/part-" + std::to_string(part) + ".bmp")) << part;
}

// Frames flow all the while, yet only the edges asked for take one: two rising edges (the
// falling one between them is not one), two files, then no third edge within the time-out.
TEST(KvcaptureTrigger, GrabOnTriggerTakesNoFrameWithoutAnEdge) {
    RunningEmulator emulator(Boards({}));
    TempDir out;
    StartedKvcapture grab({"grab", "--model", "alder", "--on-trigger", "6", "--frames", "3", "--timeout", "1000",
                           "--output", out.Path() + "/part-%d.bmp"});
    ASSERT_TRUE(WaitUntil([&] {
        return grab.ErrorsSoFar().find("rising edge on trigger line 6") != std::string::npos;
    })) << grab.ErrorsSoFar();
    for (const char *level : {"1", "0", "1"}) Ctl(emulator, {"trigger", "0", "6", level});
    Outcome grabbed = grab.Finish();
    EXPECT_EQ(grabbed.exitCode, 1);
    EXPECT_EQ(grabbed.out, out.Path() + "/part-0.bmp\n" + out.Path() + "/part-1.bmp\n");
    EXPECT_NE(grabbed.err.find("kvcapture: no rising edge on trigger line 6 within 1000 ms\n"), std::string::npos)
        << grabbed.err;
    EXPECT_FALSE(korvo::test::PathExists(out.Path() + "/part-2.bmp"));
}

TEST(KvcaptureTrigger, BadRequestsFailWithAnExitCodeAndAMessage) {
    RunningEmulator emulator(Boards({}));
    TempDir out;
    const std::string image = out.Path() + "/frame.bmp";
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char *message;  // a part of what standard error says
    };
    const Case cases[] = {
        {{"trigger", "--model", "alder"}, 2, "trigger takes list, get LINE, set LINE"},
        {{"trigger", "flip", "--model", "alder"}, 2, "trigger takes list"},
        {{"trigger", "get", "--model", "alder"}, 2, "trigger takes list"},
        {{"trigger", "set", "1", "high", "1", "2", "3", "4", "5", "--model", "alder"}, 2, "trigger takes list"},
        {{"trigger", "list"}, 2, "--model is required"},
        {{"trigger", "get", "16", "--model", "alder"}, 2, "bad trigger line '16' (a number from 0 to 15)"},
        {{"trigger", "get", "-1", "--model", "alder"}, 2, "bad trigger line '-1'"},
        {{"trigger", "set", "3", "on", "--model", "alder"}, 2, "bad trigger state 'on' (low, high or release)"},
        {{"trigger", "set", "3", "high", "ten", "--model", "alder"}, 2, "bad X1 'ten'"},
        {{"trigger", "set", "3", "high", "1", "--2", "--model", "alder"}, 2, "unknown option '--2'"},
        {{"trigger", "wait", "12", "--model", "alder"}, 2, "trigger line 12 is no input (output,relay)"},
        {{"trigger", "wait", "3", "--edges", "0", "--model", "alder"}, 2, "bad --edges '0'"},
        {{"trigger", "wait", "3", "--timeout", "soon", "--model", "alder"}, 2, "bad --timeout 'soon'"},
        {{"trigger", "list", "--timeout", "5", "--model", "alder"}, 2, "--edges and --timeout go with trigger wait"},
        {{"trigger", "list", "--model", "alder", "--index", "1"}, 1, "cannot open alder board 1"},
        {{"trigger", "wait", "3", "--timeout", "100", "--model", "alder"},
         1,
         "no edge on trigger line 3 within 100 ms"},
        {{"grab", "--model", "alder", "--output", image, "--edge", "falling"},
         2,
         "--edge and --timeout go with --on-trigger"},
        {{"grab", "--model", "alder", "--output", image, "--on-trigger", "2", "--edge", "up"},
         2,
         "--edge is rising, falling or any"},
        {{"grab", "--model", "alder", "--output", image, "--on-trigger", "14"}, 2, "trigger line 14 is no input"},
        {{"grab", "--model", "alder", "--output", image, "--on-trigger", "20"}, 2, "bad trigger line '20'"},
        {{"grab", "--model", "alder", "--output", image, "--on-trigger", "2", "--edge", "falling", "--timeout", "100"},
         1,
         "no falling edge on trigger line 2 within 100 ms"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Joined(c.arguments));
        Outcome outcome = RunKvcapture(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
    EXPECT_FALSE(korvo::test::PathExists(image));
}

}  // namespace
