// korvosrc's cost on the host against kvcapture's, in the same run: an emulated Alder board at
// 1000 frames a second of 640x480 8-bit grey, streamed once by `gst-launch-1.0 korvosrc
// buffers=8 ! fakesink` (a millisecond frame period wants more than the default four
// destinations of slack) and once by `kvcapture stream`, each as a user runs it. While each
// streams, the kernel's counters of its threads (/proc/PID/task/*) give its CPU time, by
// thread, and the emulator's its frames and drops, over the same window; the figure is CPU
// per frame. Goal: korvosrc at most 1.5 x kvcapture's CPU per frame, and no drop. Run by
// hand, on a quiet machine.
#include "board_frames.h"
#include "emulator_process.h"
#include "task_counters.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kRate = 1000;
constexpr double kWarmUpSeconds = 2;  // the process has opened the board and streams steadily
constexpr double kCountSeconds = 5;   // the window the costs are counted over
// Enough frames that the window ends while the process still streams.
constexpr unsigned kFrames = unsigned(kRate * (kWarmUpSeconds + kCountSeconds + 2));
constexpr double kFactorGoal = 1.5;

struct Figures {
    double cpuPerFrameUs = 0;
    std::map<std::string, double> cpuPerFrameUsByThread;  // threads of one name together
    uint64_t frames = 0;
    uint64_t drops = 0;
};

// What the emulator wrote into the host's destinations, and what it could not, so far.
struct BoardCounts {
    uint64_t frames, drops;
};

BoardCounts Counts(const korvo::test::RunningEmulator &emulator) {
    auto stats = korvo::test::ReadStats(emulator, 0);
    return {stats["frames"], stats["drops"]};
}

// Runs `program` against the emulator's board and counts it over the window; nothing when the
// process ended before the window did.
std::optional<Figures> Measure(const korvo::test::RunningEmulator &emulator, const std::string &program,
                               const std::vector<std::string> &arguments) {
    const BoardCounts start = Counts(emulator);
    const pid_t process = korvo::test::StartQuietly(program, arguments);
    if (!korvo::bench::WaitForBoardFrames(emulator.RuntimeDir(), start.frames, uint64_t(kRate * kWarmUpSeconds))) {
        kill(process, SIGKILL);
        waitpid(process, nullptr, 0);
        return std::nullopt;
    }
    const auto cpuBefore = korvo::bench::ReadTaskCounters(process);
    const BoardCounts before = Counts(emulator);
    std::this_thread::sleep_for(std::chrono::duration<double>(kCountSeconds));
    const auto cpuAfter = korvo::bench::ReadTaskCounters(process);
    const BoardCounts after = Counts(emulator);
    int status = 0;
    waitpid(process, &status, 0);
    if (!cpuBefore || !cpuAfter || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    Figures figures;
    figures.frames = after.frames - before.frames;
    figures.drops = after.drops - before.drops;
    const uint64_t cpu = (*cpuAfter - *cpuBefore).total.cpuNanoseconds;
    auto perFrame = [&](uint64_t nanoseconds) {
        return figures.frames ? double(nanoseconds) / 1000.0 / double(figures.frames) : 0;
    };
    figures.cpuPerFrameUs = perFrame(cpu);
    for (const auto &[name, counters] : (*cpuAfter - *cpuBefore).byName)
        figures.cpuPerFrameUsByThread[name] = perFrame(counters.cpuNanoseconds);
    return figures;
}

void Print(const char *who, const Figures &figures) {
    std::printf("%-10s %7.2f us of CPU per frame, %llu frames, %llu drops in %.0f s\n", who, figures.cpuPerFrameUs,
                (unsigned long long)figures.frames, (unsigned long long)figures.drops, kCountSeconds);
    for (const auto &[name, perFrame] : figures.cpuPerFrameUsByThread)
        if (perFrame >= 0.5) std::printf("           %7.2f us  %s\n", perFrame, name.c_str());
}

}  // namespace

int main() {
    // The plug-in from the build tree, with a registry of this run's own.
    korvo::test::TempDir registry;
    setenv("GST_PLUGIN_PATH", KORVO_GST_PLUGIN_DIR, 1);
    setenv("GST_REGISTRY", (registry.Path() + "/registry.bin").c_str(), 1);
    korvo::test::RunningEmulator emulator({"--boards", "alder:1", "--fps", std::to_string(int(kRate))});
    const std::string frames = std::to_string(kFrames);

    auto kvcapture = Measure(
        emulator, KVCAPTURE_PATH,
        {"stream", "--model", "alder", "--frames", frames, "--format", "0x208", "--width", "640", "--height", "480"});
    auto korvosrc = Measure(emulator, GST_LAUNCH_PATH,
                            {"-q", "korvosrc", "model=alder", "buffers=8", "num-buffers=" + frames, "!",
                             "video/x-raw,format=GRAY8,width=640,height=480", "!", "fakesink", "sync=false"});
    if (!kvcapture || !korvosrc) {
        std::fprintf(stderr, "gst_source_bench: a stream ended before its window did\n");
        return 1;
    }
    std::printf("640x480 8-bit grey at %.0f frames/s\n", kRate);
    Print("kvcapture", *kvcapture);
    Print("korvosrc", *korvosrc);
    const double factor = korvosrc->cpuPerFrameUs / kvcapture->cpuPerFrameUs;
    const bool met = factor <= kFactorGoal && korvosrc->drops == 0;
    std::printf("korvosrc / kvcapture: %.2f x (goal at most %.1f x, no drop): %s\n", factor, kFactorGoal,
                met ? "goal met" : "GOAL MISSED");
    return met ? 0 : 2;
}
