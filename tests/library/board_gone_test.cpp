// A board whose driver side goes away under an open board, or comes back as a new start,
// and a board whose FPGA does not configure: the library must neither wedge nor trust
// what belonged to the board's earlier start.
#include "core/com.h"
#include "driver/kernel_interface.h"
#include "emulator_process.h"

#include <korvo/korvo.h>
#include <korvo_wire/requests.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

using korvo::test::ReadStats;
using korvo::test::RunInChild;
using korvo::test::RunningEmulator;
using korvo::test::TempDir;

// Above what closing a board that answers nothing takes (at most the one command that finds
// the DSP hung waits its full 10 s), below the three full command time-outs that the close of
// a gone board used to wait out one after the other.
constexpr int kCloseWatchdogMs = 20000;

// A process of its own that opens alder board 0 and starts capture, says so, and closes the
// board when told to; it reports what kvCloseDevice answered.
class BoardUser {
public:
    BoardUser() {
        if (pipe(ready_) != 0 || pipe(go_) != 0) throw std::runtime_error("pipe failed");
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) Run();
        close(ready_[1]);
        close(go_[0]);
    }
    ~BoardUser() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(ready_[0]);
        close(go_[1]);
    }

    // Whether it opened the board and captures.
    bool WaitUntilCapturing() {
        char word = 0;
        return read(ready_[0], &word, 1) == 1 && word == 'c';
    }

    // Tells it to close the board and waits at most `limitMs` for it to end. What
    // kvCloseDevice answered, or nothing when it did not end in time.
    std::optional<int> CloseWithin(int limitMs) {
        char word = 'g';
        if (write(go_[1], &word, 1) != 1) return std::nullopt;
        int process = int(syscall(SYS_pidfd_open, pid_, 0));
        pollfd ended{process, POLLIN, 0};
        int ready = poll(&ended, 1, limitMs);
        close(process);
        if (ready != 1) return std::nullopt;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        if (!WIFEXITED(status)) return std::nullopt;
        return WEXITSTATUS(status) == 0 ? 0 : -1;
    }

private:
    [[noreturn]] void Run() {
        close(ready_[0]);
        close(go_[1]);
        KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
        const char word = device && kvCapture(device, 1) == 0 ? 'c' : 'f';
        if (write(ready_[1], &word, 1) != 1 || word != 'c') _exit(2);
        char go;
        if (read(go_[0], &go, 1) != 1) _exit(2);
        // As an application ends: capture off, then the board closed.
        kvCapture(device, 0);
        _exit(kvCloseDevice(device) == 0 ? 0 : 1);
    }

    pid_t pid_ = -1;
    int ready_[2] = {-1, -1};
    int go_[2] = {-1, -1};
};

class BoardGoneTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("HOME", home.Path().c_str(), 1); }
    TempDir home;  // where the last user writes the debug dump
};

TEST_F(BoardGoneTest, ABoardThatStopsAnsweringClosesWithoutWaitingOutEveryCommand) {
    struct Case {
        const char *what;
        std::function<void(RunningEmulator &)> breakBoard;
    };
    const Case cases[] = {
        {"the emulator is killed", [](RunningEmulator &emulator) { emulator.Stop(SIGKILL); }},
        {"the DSP hangs in a command",
         [](RunningEmulator &emulator) {
             ASSERT_EQ(emulator.Ctl({"fault", "0", "command-hang"}).exitCode, 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RunningEmulator emulator({"--boards", "alder:2"});
        BoardUser user;
        ASSERT_TRUE(user.WaitUntilCapturing());
        c.breakBoard(emulator);
        std::optional<int> closed = user.CloseWithin(kCloseWatchdogMs);
        ASSERT_TRUE(closed.has_value()) << "the close did not end within " << kCloseWatchdogMs << " ms";
        EXPECT_EQ(*closed, 0);  // the handle was good: the close is done, whatever the board says
    }
}

// The open of a second process after the first one's emulator was restarted: in a child,
// which scans the boards afresh.
void OpenAndCaptureOnTheNewStart() {
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ASSERT_NE(device, 0u);
    uint32_t capturing = 1;
    EXPECT_EQ(kvGetCaptureStatus(device, &capturing), 0);
    EXPECT_EQ(capturing, 0u);
    EXPECT_EQ(kvCapture(device, 1), 0);
    EXPECT_EQ(kvGetCaptureStatus(device, &capturing), 0);
    EXPECT_EQ(capturing, 1u);
    EXPECT_EQ(kvCapture(device, 0), 0);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

// The board's boot id, read through a channel of this process; nothing when unreadable.
std::optional<uint64_t> BootId() {
    korvo::ComPtr<korvo::IKernelInterface2> channel;
    if (korvo::Failed(korvo::CreateKernelInterface(korvo::IID_IKernelInterface2, channel.put_void())) ||
        korvo::Failed(channel->Open(0)))
        return std::nullopt;
    uint64_t id = 0;
    uint32_t type = 0, size = sizeof id;
    HRESULT hr = channel->GetValue(korvo::wire::kBootIdValueName, &type, &id, &size);
    // The driver's own: nobody sets it.
    const uint64_t other = id + 1;
    EXPECT_TRUE(korvo::Failed(
        channel->SetValue(korvo::wire::kBootIdValueName, korvo::wire::kValueTypeQword, &other, sizeof other)));
    channel->Close();
    if (korvo::Failed(hr) || type != korvo::wire::kValueTypeQword || size != sizeof id) return std::nullopt;
    return id;
}

TEST_F(BoardGoneTest, EachStartOfTheEmulatorHasABootIdOfItsOwn) {
    RunningEmulator emulator({"--boards", "alder:2"});
    std::optional<uint64_t> first = BootId();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(BootId(), first);  // not set by anybody in between
    emulator.Stop(SIGTERM);
    emulator.Restart();
    std::optional<uint64_t> second = BootId();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*second, *first);
}

TEST_F(BoardGoneTest, ARestartedEmulatorIsNotTakenForTheOneAnOldUserStillHolds) {
    RunningEmulator emulator({"--boards", "alder:2"});
    // An old user still counted on the board: its emulator goes, and it has not closed yet.
    BoardUser old;
    ASSERT_TRUE(old.WaitUntilCapturing());
    emulator.Stop(SIGKILL);
    emulator.Restart();

    ASSERT_TRUE(RunInChild(OpenAndCaptureOnTheNewStart));
    EXPECT_EQ(ReadStats(emulator, 0)["program_loads"], 1u);  // the new user loaded the DSP program

    std::optional<int> closed = old.CloseWithin(kCloseWatchdogMs);
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(*closed, 0);
}

TEST_F(BoardGoneTest, AnFpgaThatDoesNotConfigureFailsTheOpenAndTheNextOpenWorks) {
    RunningEmulator emulator({"--boards", "alder:2"});  // this variant programs an FPGA
    const std::string debugFile = home.Path() + "/debug.txt";
    setenv("KORVO_DEBUG_FILE", debugFile.c_str(), 1);
    ASSERT_EQ(emulator.Ctl({"fault", "0", "fpga-fail"}).exitCode, 0);
    int on = 1;
    kvEnableDebugPrint(&on, nullptr);
    EXPECT_EQ(kvOpenDevice(&KVDEVICE_ALDER, 0), 0u);
    kvEnableDebugPrint(nullptr, nullptr);
    std::ifstream debug(debugFile);
    const std::string said{std::istreambuf_iterator<char>(debug), {}};
    EXPECT_NE(said.find("Error programming the firmware\n"), std::string::npos) << said;
    auto stats = ReadStats(emulator, 0);
    EXPECT_EQ(stats["fpga_programs"], 0u);
    EXPECT_EQ(stats["running"], 0u);  // the failed open took the DSP down again

    ASSERT_EQ(emulator.Ctl({"fault", "0", "clear"}).exitCode, 0);
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    ASSERT_NE(device, 0u);
    EXPECT_EQ(ReadStats(emulator, 0)["fpga_programs"], 1u);
    EXPECT_EQ(kvCapture(device, 1), 0);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

}  // namespace
