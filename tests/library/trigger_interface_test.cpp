// A C program reaches the trigger lines through ITriggerDevice as declared in the public
// header: its calls land in the board's operations in their order, on both trigger paths.
#include "emulator_process.h"

#include <korvo/korvo.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

using korvo::test::RunningEmulator;

class TriggerInterface : public testing::TestWithParam<bool> {};

TEST_P(TriggerInterface, ACProgramSwitchesARelayThroughIt) {
    std::vector<std::string> arguments = {"--boards", "alder:2"};
    if (GetParam()) arguments.push_back("--legacy-triggers");
    RunningEmulator emulator(arguments);
    FILE *program = popen(KORVO_TRIGGER_DEVICE_CLIENT_PATH, "r");
    ASSERT_NE(program, nullptr);
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, program) != nullptr;
    EXPECT_EQ(pclose(program), 0);
    ASSERT_TRUE(read);
    EXPECT_STREQ(line, "count=16 caps=6 level=1\n");
    korvo::test::Finished shown = emulator.Ctl({"triggers", "0"});
    EXPECT_NE(shown.out.find("13 level=1 input=0 forced=no relay=on\n"), std::string::npos) << shown.out;
}

INSTANTIATE_TEST_SUITE_P(BothPaths, TriggerInterface, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &path) { return path.param ? "Library" : "Program"; });

}  // namespace
