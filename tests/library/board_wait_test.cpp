// An open that waits for another process holding the board: it waits as long as that
// process holds on, and kvcapture tells its user what it waits for.
#include "core/com.h"
#include "driver/board_reference_name.h"
#include "driver/global_ref.h"
#include "driver/kernel_interface.h"
#include "emulator_process.h"
#include "platform/named_mutex.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace {

using korvo::test::RunningEmulator;
using korvo::test::TempDir;

// Long enough for any machine to get kvcapture as far as its notice.
constexpr int kNoticeWatchdogMs = 30000;

// The machine-wide mutex of board 0's reference count, as the library names it for the
// start of the board that runs now.
std::string ReferenceMutexOfBoardZero() {
    korvo::ComPtr<korvo::IKernelInterface2> channel;
    if (korvo::Failed(korvo::CreateKernelInterface(korvo::IID_IKernelInterface2, channel.put_void())) ||
        korvo::Failed(channel->Open(0)))
        return {};
    std::string name = korvo::BoardReferenceName(0, *channel);
    channel->Close();
    return korvo::GlobalRef::MutexName(name);
}

TEST(BoardWait, KvcaptureSaysItWaitsForAnotherProcessHoldingTheBoardAndGoesOnOnceItLetsGo) {
    RunningEmulator emulator({"--boards", "alder:2"});
    TempDir out;
    const std::string mutexName = ReferenceMutexOfBoardZero();
    ASSERT_FALSE(mutexName.empty());
    // This process plays one stopped while it opens the board: it holds the board's mutex.
    auto holder = korvo::platform::NamedMutex::Create(mutexName);
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(korvo::platform::Owns(holder->Lock()));

    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    fflush(nullptr);
    pid_t grab = fork();
    if (grab == 0) {
        dup2(errors[1], STDERR_FILENO);
        close(errors[0]);
        close(errors[1]);
        const std::string pattern = out.Path() + "/frame-%d.bmp";
        execl(KVCAPTURE_PATH, KVCAPTURE_PATH, "grab", "--model", "alder", "--frames", "1", "--output", pattern.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    close(errors[1]);

    // The handshake: what kvcapture says while it waits.
    const std::string notice = "kvcapture: waiting for another process that holds alder board 0\n";
    std::string said;
    while (said.find(notice) == std::string::npos) {
        pollfd stream{errors[0], POLLIN, 0};
        char buffer[256];
        ssize_t got = poll(&stream, 1, kNoticeWatchdogMs) == 1 ? read(errors[0], buffer, sizeof buffer) : -1;
        if (got <= 0) break;
        said.append(buffer, size_t(got));
    }
    EXPECT_NE(said.find(notice), std::string::npos) << said;

    holder->Unlock();
    holder.reset();
    int status = 0;
    waitpid(grab, &status, 0);
    for (char buffer[256]; ssize_t got = read(errors[0], buffer, sizeof buffer);) {
        if (got < 0) break;
        said.append(buffer, size_t(got));
    }
    close(errors[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    EXPECT_TRUE(korvo::test::PathExists(out.Path() + "/frame-0.bmp"));
}

}  // namespace
