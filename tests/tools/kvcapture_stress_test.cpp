// Many processes on the boards of one machine, killed at any moment: four kvcapture processes
// (a stream and a grab on each of two boards) are killed with SIGKILL at random times and
// started again, for a bounded time (KORVO_STRESS_SECONDS, 30 by default). Afterwards every
// board still opens and captures, the runtime directory holds only the emulator's own files,
// and once the emulator has stopped no named object of its machine is left in /dev/shm.
#include "emulator_process.h"
#include "platform/shared_memory.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::test::RunningEmulator;
using korvo::test::TempDir;
using Clock = std::chrono::steady_clock;

// A process that has not ended this long after it was told to is hung: the test fails.
constexpr int kHungMs = 60000;

pid_t Start(const std::vector<std::string> &arguments) { return korvo::test::StartQuietly(KVCAPTURE_PATH, arguments); }

// Waits up to `ms` for the child to end; true when it did (it is then reaped into `status`).
bool EndsWithin(pid_t child, int ms, int &status) {
    int handle = int(syscall(SYS_pidfd_open, child, 0));
    if (handle < 0) return waitpid(child, &status, 0) == child;
    pollfd ended{handle, POLLIN, 0};
    const bool ends = poll(&ended, 1, ms) == 1;
    close(handle);
    return ends && waitpid(child, &status, 0) == child;
}

// Runs one kvcapture to its end, killing it when hung; its exit code, or -1.
int RunToEnd(const std::vector<std::string> &arguments) {
    pid_t child = Start(arguments);
    int status = 0;
    if (!EndsWithin(child, kHungMs, status)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "kvcapture " << ::testing::PrintToString(arguments) << " hung";
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::set<std::string> Listing(const std::string &directory, const std::string &prefix = "") {
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(directory, ignored))
        if (entry.path().filename().string().starts_with(prefix)) names.insert(entry.path().filename());
    return names;
}

struct Tally {
    std::atomic<int> started{0}, killed{0}, ended{0}, failed{0};
};

// One worker: starts its command, kills it after a random time up to two seconds (unless it
// ended first), and starts it again, until `until`.
void Churn(std::vector<std::string> arguments, Clock::time_point until, unsigned seed, Tally &tally) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> lifetimeMs(0, 2000);
    while (Clock::now() < until) {
        pid_t child = Start(arguments);
        ++tally.started;
        int status = 0;
        if (EndsWithin(child, lifetimeMs(random), status)) {
            ++(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? tally.ended : tally.failed);
            continue;
        }
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ++tally.killed;
    }
}

TEST(KvcaptureStress, BoardsSurviveProcessesKilledAtRandom) {
    TempDir home, out;
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    const char *given = std::getenv("KORVO_STRESS_SECONDS");
    const int seconds = given ? std::atoi(given) : 30;
    const unsigned seed = std::random_device{}();
    RecordProperty("seed", std::to_string(seed));
    std::printf("seed %u, %d s\n", seed, seconds);

    RunningEmulator emulator({"--boards", "alder:2,alder:2", "--fps", "120"});
    const std::set<std::string> emulatorsOwn = Listing(emulator.RuntimeDir());
    const std::string machine = korvo::platform::SharedMemoryMachinePrefix().substr(1);  // without the '/'

    const std::vector<std::vector<std::string>> commands = {
        {"stream", "--model", "alder", "--index", "0", "--frames", "1000000"},
        {"grab", "--model", "alder", "--index", "0", "--frames", "4", "--output", out.Path() + "/board0-%d.bmp"},
        {"stream", "--model", "alder", "--index", "1", "--frames", "1000000"},
        {"grab", "--model", "alder", "--index", "1", "--frames", "4", "--output", out.Path() + "/board1-%d.bmp"},
    };
    Tally tally;
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < commands.size(); ++i)
        workers.emplace_back(Churn, commands[i], until, seed + i, std::ref(tally));
    for (auto &worker : workers) worker.join();
    // Those that failed met a board another one was opening, closing or had left behind: what
    // counts is that the boards come through it.
    std::printf("%d started, %d killed, %d ended by themselves, %d of them failed\n", tally.started.load(),
                tally.killed.load(), tally.ended.load() + tally.failed.load(), tally.failed.load());
    EXPECT_GT(tally.killed.load(), 0);

    for (const char *index : {"0", "1"}) {
        SCOPED_TRACE(index);
        const std::string frames = out.Path() + "/after-" + index;
        EXPECT_EQ(
            RunToEnd({"grab", "--model", "alder", "--index", index, "--frames", "2", "--output", frames + "-%d.bmp"}),
            0);
        EXPECT_TRUE(korvo::test::PathExists(frames + "-1.bmp"));
    }
    EXPECT_EQ(Listing(emulator.RuntimeDir()), emulatorsOwn) << "files left in the runtime directory";

    EXPECT_EQ(emulator.Stop(SIGTERM), 0);
    EXPECT_EQ(Listing("/dev/shm", machine), std::set<std::string>{}) << "named objects left behind";
}

}  // namespace
