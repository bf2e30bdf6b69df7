// Cross-process board references: first and last users over several processes.
#include "driver/global_ref.h"

#include "emulator_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

using korvo::GlobalRef;
using korvo::GlobalRefHold;

// Each test gets a runtime directory of its own and a name carrying the process id. TearDown
// unlinks the named mutex and section built from that name, so a failed test leaves nothing behind
// for the next one.
class GlobalReferences : public ::testing::Test {
protected:
    // A machine of its own, so that the names meet nobody else's.
    void SetUp() override { setenv("KORVO_RUNTIME_DIR", machine.Path().c_str(), 1); }
    void TearDown() override {
        korvo::platform::NamedMutex::Unlink("GlobalRef Mutex " + name);
        korvo::platform::NamedSection::Unlink("Global\\GlobalRef Mapping " + name);
    }
    korvo::test::TempDir machine;
    const std::string name = "DM642 " + std::to_string(getpid());
};

// Waits for the child and gives its exit status, or -1 when it ended some other way, such as on a
// signal.
int ExitCodeOf(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(GlobalReferences, FirstAndLastUserAcrossProcesses) {
    GlobalRef reference(name);
    GlobalRefHold first(&reference);
    EXPECT_EQ(first.Increment(), GlobalRef::kFirstOrLast);
    // Gives up the mutex that the hold took, so the child's Increment below does not block on it.
    EXPECT_EQ(first.ReleaseHold(), 0);

    pid_t other = fork();
    if (other == 0) {
        GlobalRef theirs(name);
        GlobalRefHold hold(&theirs);
        // The parent's count is still in, so the child is neither first nor last: joining and
        // leaving both answer 0.
        int joined = hold.Increment();
        hold.ReleaseHold();
        int left = hold.Decrement();
        _exit(joined == 0 && left == 0 ? 0 : 1);
    }
    EXPECT_EQ(ExitCodeOf(other), 0);

    // A new hold, since the first one released its own; the child has left, so this Decrement
    // takes the count from one to none.
    GlobalRefHold last(&reference);
    EXPECT_EQ(last.Decrement(), GlobalRef::kFirstOrLast);
}

TEST_F(GlobalReferences, CountStartsAfreshWhenNobodyHoldsIt) {
    pid_t leaver = fork();
    if (leaver == 0) {
        GlobalRef theirs(name);
        GlobalRefHold hold(&theirs);
        _exit(hold.Increment() == GlobalRef::kFirstOrLast ? 0 : 1);  // ends without Decrement
    }
    EXPECT_EQ(ExitCodeOf(leaver), 0);
    // The child ended without leaving, yet its count does not carry over: this process is again
    // the first.
    GlobalRef reference(name);
    GlobalRefHold hold(&reference);
    EXPECT_EQ(hold.Increment(), GlobalRef::kFirstOrLast);
}

TEST_F(GlobalReferences, TheMutexIsHeldUntilTheHoldEnds) {
    GlobalRef reference(name);
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    {
        GlobalRefHold hold(&reference);
        ASSERT_EQ(hold.Increment(), GlobalRef::kFirstOrLast);
        pid_t waiter = fork();
        if (waiter == 0) {
            GlobalRef theirs(name);
            GlobalRefHold theirHold(&theirs);
            char go = 1;
            write(ready[1], &go, 1);
            int answer = theirHold.Increment();  // blocks until the parent's hold ends
            write(done[1], &answer, sizeof answer);
            _exit(0);
        }
        char go;
        ASSERT_EQ(read(ready[0], &go, 1), 1);
        // Gives the child time to reach Increment; the empty non-blocking read shows it has not
        // answered yet.
        usleep(100 * 1000);
        int pending = 0;
        fcntl(done[0], F_SETFL, O_NONBLOCK);
        EXPECT_EQ(read(done[0], &pending, sizeof pending), -1);  // still waiting
        fcntl(done[0], F_SETFL, 0);
    }
    // The hold ended at the closing brace, which let the child's Increment through.
    int answer = -1;
    ASSERT_EQ(read(done[0], &answer, sizeof answer), ssize_t(sizeof answer));
    EXPECT_EQ(answer, 0);  // it joined a running board
    wait(nullptr);
}

TEST_F(GlobalReferences, AHoldWithoutTargetFails) {
    // With no reference, each of the three calls answers kFailure.
    GlobalRefHold hold(nullptr);
    EXPECT_EQ(hold.Increment(), GlobalRef::kFailure);
    EXPECT_EQ(hold.Decrement(), GlobalRef::kFailure);
    EXPECT_EQ(hold.ReleaseHold(), GlobalRef::kFailure);
}

}  // namespace
