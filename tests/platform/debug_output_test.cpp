/*
 * Checks where OutputDebugString sends its text: it is appended to the file named by
 * KORVO_DEBUG_FILE, or sent to standard error when that variable is unset.
 */
#include "platform/debug_output.h"

#include "test_support.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace korvo::platform {
namespace {

std::string ReadFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(DebugOutputTest, AppendsToTheNamedFile) {
    test::TempDir dir;
    std::string path = dir.File("debug.log");
    // The file already holds a line, so the expected text shows appending rather than truncating.
    std::ofstream(path) << "earlier\n";
    test::ScopedEnv env("KORVO_DEBUG_FILE", path);
    OutputDebugString(u"Open the kernel interface\n");
    OutputDebugString(u"caf\u00E9 \U0001F3A5 \xD800!\n");
    // The UTF-16 input is expected as UTF-8 bytes, following the earlier line.
    EXPECT_EQ(ReadFile(path), "earlier\nOpen the kernel interface\ncaf\xC3\xA9 \xF0\x9F\x8E\xA5 \xEF\xBF\xBD!\n");
}

TEST(DebugOutputTest, GoesToStandardErrorWithoutAFile) {
    test::TempDir dir;
    std::string path = dir.File("stderr.log");
    // Only the child redirects stderr and drops the variable, so the test process keeps its own. A
    // failed freopen shows up as exit code 1.
    int code = test::ChildProcess([&](test::ChildLink &) {
                   if (!freopen(path.c_str(), "w", stderr)) return 1;
                   unsetenv("KORVO_DEBUG_FILE");
                   OutputDebugString(u"Command timeout cmd 00000005 id 01\n");
                   return 0;
               }).Join();
    ASSERT_EQ(code, 0);
    EXPECT_EQ(ReadFile(path), "Command timeout cmd 00000005 id 01\n");
}

}  // namespace
}  // namespace korvo::platform
