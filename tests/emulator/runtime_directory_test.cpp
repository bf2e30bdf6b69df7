// The runtime directory is the emulator's device directory: it refuses one that someone else
// could have prepared for it, and never writes through a name planted there.
#include "emulator_process.h"

#include <korvo_base/unique_fd.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace korvo::test {
namespace {

constexpr const char *kVictimText = "someone's precious file\n";
constexpr const char *kRefusing = ": refusing to use it (set KORVO_RUNTIME_DIR to a directory of your own)\n";

std::string Contents(const std::string &path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool LockIsFree(const std::string &lockFile) {
    base::UniqueFd file(open(lockFile.c_str(), O_RDONLY | O_CLOEXEC));
    return file && flock(file.get(), LOCK_EX | LOCK_NB) == 0;
}

// Starts a detached emulator on `directory`, so that one that should have refused but did not
// cannot hold the test up. One that started is stopped again through the process id its lock
// file names, and waited for until it has let go of the lock.
Finished StartDetached(const std::string &directory) {
    Finished started = RunEmulator({"--daemon", "--boards", "alder:1"}, directory);
    if (started.exitCode == 0) {
        const std::string lockFile = directory + "/emulator.lock";
        pid_t daemon = 0;
        std::ifstream(lockFile) >> daemon;
        if (daemon > 0) kill(daemon, SIGTERM);
        EXPECT_TRUE(WaitUntil([&] { return LockIsFree(lockFile); }));
    }
    return started;
}

TEST(RuntimeDirectory, OneThatOthersCouldHavePreparedIsRefusedSayingWhy) {
    struct Case {
        const char *what;
        std::function<void(const std::string &directory, const std::string &victim)> prepare;
        std::string said;  // after "korvo-emulator: " and the path
    };
    const Case cases[] = {
        {"writable by everyone",
         [](const std::string &directory, const std::string &) {
             ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
             ASSERT_EQ(chmod(directory.c_str(), 0777), 0);
         },
         " is writable by group or others (mode 0777)"},
        {"a link in place of the directory",
         [](const std::string &directory, const std::string &victim) {
             ASSERT_EQ(symlink((victim + ".dir").c_str(), directory.c_str()), 0);
             ASSERT_EQ(mkdir((victim + ".dir").c_str(), 0700), 0);
         },
         " is a symbolic link"},
        {"a link planted as the lock file",
         [](const std::string &directory, const std::string &victim) {
             ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
             ASSERT_EQ(symlink(victim.c_str(), (directory + "/emulator.lock").c_str()), 0);
         },
         "/emulator.lock is a symbolic link"},
        {"a second name of another file as the lock file",
         [](const std::string &directory, const std::string &victim) {
             ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
             ASSERT_EQ(link(victim.c_str(), (directory + "/emulator.lock").c_str()), 0);
         },
         "/emulator.lock has other names (hard links)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir parent;
        std::string directory = parent.Path() + "/run";
        std::string victim = parent.Path() + "/victim";
        std::ofstream(victim) << kVictimText;
        c.prepare(directory, victim);

        Finished refused = StartDetached(directory);
        EXPECT_EQ(refused.exitCode, 1);
        std::string named =
            c.said.starts_with("/") ? directory + c.said : "the runtime directory " + directory + c.said;
        EXPECT_EQ(refused.err, "korvo-emulator: " + named + kRefusing);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(Contents(victim), kVictimText);
        EXPECT_FALSE(PathExists(directory + "/control"));
    }
}

TEST(RuntimeDirectory, AMissingOneIsMadePrivateAndAStaleLockFileIsTakenOver) {
    TempDir parent;
    std::string directory = parent.Path() + "/a/b";
    ASSERT_EQ(StartDetached(directory).exitCode, 0);
    struct stat status {};
    ASSERT_EQ(stat(directory.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_TRUE(PathExists(directory + "/emulator.lock"));
    // The lock file the first one left behind is this user's own plain file.
    EXPECT_EQ(StartDetached(directory).exitCode, 0);
}

}  // namespace
}  // namespace korvo::test
