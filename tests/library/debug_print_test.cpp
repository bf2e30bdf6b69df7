// Debug output: formatted and written only while switched on, never longer than 255 characters.
#include "core/debug_print.h"

#include "emulator_process.h"

#include <korvo/korvo.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

class DebugOutput : public ::testing::Test {
protected:
    void SetUp() override { setenv("KORVO_DEBUG_FILE", file.c_str(), 1); }
    void TearDown() override { kvEnableDebugPrint(nullptr, nullptr); }
    std::string Written() const {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    korvo::test::TempDir directory;
    std::string file = directory.Path() + "/debug.txt";
};

TEST_F(DebugOutput, NothingIsFormattedWhileOff) {
    // Formatting this would read through a bad pointer.
    korvo::DebugPrint("%s\n", reinterpret_cast<const char *>(1));
    EXPECT_EQ(Written(), "");
}

TEST_F(DebugOutput, MessagesAreWrittenWhileOnAndCutAt255Characters) {
    int on = 1;
    kvEnableDebugPrint(&on, nullptr);
    korvo::DebugPrint("board %d %d\n", 1, 4);
    korvo::DebugPrint("%s", std::string(400, 'x').c_str());
    EXPECT_EQ(Written(), "board 1 4\n" + std::string(255, 'x'));
}

}  // namespace
