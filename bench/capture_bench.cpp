// The capture path end to end at 1000 frames a second, against the machine's floor measured in
// the same run: the host CPU time one cross-process thread wake costs (bench/thread_wake_bench),
// and beside it the wake this path gets (woken on the other processor by a board that goes on
// looking for the host's answer, at the service thread's priority).
// kvcapture stream runs against an emulated Alder board, as a user would run it; while it
// streams, the kernel's own counters of its threads (/proc/PID/task/*: time on a processor,
// context switches) give the host's cost per frame, perf and strace -c -f its system calls per
// frame. For 640x480 8-bit grey and 720x480 32-bit frames alike (the frame size must not show
// in the host's cost), each against the floor. Then the latency from the board's frame done
// (the emulator's CLOCK_MONOTONIC stamp, `ctl frame-times`) to the application's callback over
// 10 000 frames, the drops, and the headroom: the highest rate of 640x480 grey frames that
// streams 20 000 frames without a drop on this machine, with the emulator on the same cores,
// and which side bounds it. Goals: CPU per frame at most 1.5 x the floor, at most one context
// switch and three system calls per frame, no drop, latency median at most 50 us and 99th
// percentile at most 500 us. Run by hand, on a quiet machine (the load average is printed).
#include "board_frames.h"
#include "control_request.h"
#include "emulator_process.h"
#include "syscall_count.h"
#include "task_counters.h"

#include <korvo/korvo.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using korvo::bench::TaskCounters;

constexpr double kRate = 1000;
constexpr unsigned kStreamFrames = 20000;
constexpr unsigned kLatencyFrames = 10000;
constexpr double kCountSeconds = 5;   // the window the costs per frame are counted over
constexpr double kStraceSeconds = 2;  // strace slows the stream down: a short window of its own
constexpr double kFloorFactorGoal = 1.5;
constexpr double kSwitchesGoal = 1, kSystemCallsGoal = 3;
constexpr double kMedianGoalUs = 50, kP99GoalUs = 500;
// A rate the emulator's clock kept: at least this part of it arrived.
constexpr double kRateKept = 0.99;

struct FrameFormat {
    const char *name;
    const char *options;  // kvcapture's
};
constexpr FrameFormat kGrey{"640x480 8-bit grey", "--format 0x208 --width 640 --height 480"};
constexpr FrameFormat kColour{"720x480 32-bit", "--format 0x20 --width 720 --height 480"};

const char *Verdict(bool met) { return met ? "goal met" : "GOAL MISSED"; }

double LoadAverage() {
    double load = -1;
    if (FILE *file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) load = -1;
        std::fclose(file);
    }
    return load;
}

// thread_wake_bench's figures, run now: the floor (the first line), and the wake as the capture
// path has it (the waking process stays on its processor), with ordinary threads and with both
// at the service thread's real-time priority (nothing when this user may not ask for it).
struct Floors {
    double plain = 0;
    std::optional<double> busyWaker, realTime;
};

std::optional<Floors> MeasureFloors() {
    FILE *out = popen(THREAD_WAKE_BENCH_PATH, "r");
    if (!out) return std::nullopt;
    std::vector<std::optional<double>> figures;
    char line[256];
    while (std::fgets(line, sizeof line, out)) {
        const char *colon = std::strrchr(line, ':');
        double perWake = 0;
        figures.push_back(colon && std::sscanf(colon, ": %lf us of CPU per wake", &perWake) == 1
                              ? std::optional(perWake)
                              : std::nullopt);
    }
    if (pclose(out) != 0 || figures.size() != 3 || !figures[0]) return std::nullopt;
    return Floors{*figures[0], figures[1], figures[2]};
}

// A running emulator of one Alder board at `rate` frames a second, and the frames it wrote.
class Board {
public:
    explicit Board(double rate) : emulator_({"--boards", "alder:1", "--fps", std::to_string(rate)}) {}

    const std::string &RuntimeDir() const { return emulator_.RuntimeDir(); }
    pid_t Pid() const { return korvo::bench::ControlServer(RuntimeDir()).value_or(-1); }
    // Frames written into the host's buffers since the emulator started.
    uint64_t Frames() const { return korvo::bench::BoardFrames(RuntimeDir()); }
    // Waits until `more` frames past `from` have been written; false when they stop coming.
    bool WaitForFrames(uint64_t from, uint64_t more) const {
        return korvo::bench::WaitForBoardFrames(RuntimeDir(), from, more);
    }
    // When each recent frame was reported, by frame number.
    std::map<uint32_t, Clock::time_point> FrameTimes() const {
        std::map<uint32_t, Clock::time_point> times;
        std::istringstream lines(korvo::bench::SendControlRequest(RuntimeDir(), "frame-times 0").value_or(""));
        for (std::string line; std::getline(lines, line);) {
            unsigned surface = 0, frame = 0;
            long long nanoseconds = 0;
            if (std::sscanf(line.c_str(), "surface=%x frame=%u reported_ns=%lld", &surface, &frame, &nanoseconds) == 3)
                times[frame] = Clock::time_point(std::chrono::nanoseconds(nanoseconds));
        }
        return times;
    }

private:
    korvo::test::RunningEmulator emulator_;
};

// kvcapture stream, started and left running; its one summary line once it ends.
class Stream {
public:
    struct Summary {
        unsigned frames = 0, drops = 0;
        double fps = 0, cpuPerFrame = 0;  // kvcapture's own figure: the whole run
    };

    Stream(unsigned frames, const FrameFormat &format) {
        const std::string command = std::string(KVCAPTURE_PATH) + " stream --model alder --frames " +
                                    std::to_string(frames) + " " + format.options;
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        close(out[1]);
        output_ = fdopen(out[0], "r");
    }
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;
    ~Stream() {
        if (pid_ > 0) kill(pid_, SIGTERM);
        Finish();
    }

    pid_t Pid() const { return pid_; }

    std::optional<Summary> Finish() {
        if (!output_) return std::nullopt;
        Summary summary;
        int fields = std::fscanf(output_, "frames=%u drops=%u fps=%lf cpu_us_per_frame=%lf", &summary.frames,
                                 &summary.drops, &summary.fps, &summary.cpuPerFrame);
        std::fclose(output_);
        output_ = nullptr;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        if (fields != 4 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
        return summary;
    }

private:
    pid_t pid_ = -1;
    FILE *output_ = nullptr;
};

// The time the hypervisor took from this machine's processors so far (steal, /proc/stat), in
// milliseconds: a processor taken away for a millisecond stops whatever ran on it.
double StealMilliseconds() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    uint64_t fields[8] = {};
    stat >> cpu;
    for (uint64_t &field : fields) stat >> field;
    return double(fields[7]) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The cost per frame of the host (kvcapture) and of the emulator over a window of a stream.
struct Costs {
    uint64_t frames = 0;
    TaskCounters host, emulator;
    double seconds = 0;

    double Per(uint64_t count) const { return frames ? double(count) / double(frames) : 0; }
    double HostCpuUs() const { return Per(host.total.cpuNanoseconds) / 1000; }
    double EmulatorCpuUs() const { return Per(emulator.total.cpuNanoseconds) / 1000; }
    // The part of one processor a thread (or all) kept busy.
    double Share(const korvo::bench::ThreadCounters &thread) const {
        return seconds > 0 ? double(thread.cpuNanoseconds) / (seconds * 1e9) : 0;
    }
};

// The kernel's counters over `seconds` of a running stream.
std::optional<Costs> CountOver(const Board &board, const Stream &stream, double seconds) {
    const pid_t emulator = board.Pid();
    const uint64_t framesBefore = board.Frames();
    auto hostBefore = korvo::bench::ReadTaskCounters(stream.Pid());
    auto emulatorBefore = korvo::bench::ReadTaskCounters(emulator);
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    auto hostAfter = korvo::bench::ReadTaskCounters(stream.Pid());
    auto emulatorAfter = korvo::bench::ReadTaskCounters(emulator);
    Costs costs;
    costs.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    costs.frames = board.Frames() - framesBefore;
    if (!hostBefore || !hostAfter || !emulatorBefore || !emulatorAfter) return std::nullopt;
    costs.host = *hostAfter - *hostBefore;
    costs.emulator = *emulatorAfter - *emulatorBefore;
    return costs;
}

// Counted from outside by a tool, over a window of its own: perf's counting adds to every
// system call and switch, strace stops the threads at each call.
struct ToolCount {
    uint64_t frames = 0;
    uint64_t systemCalls = 0;
    std::optional<uint64_t> contextSwitches;  // perf's
    double Per(uint64_t count) const { return frames ? double(count) / double(frames) : 0; }
};

template <typename Count>
std::optional<ToolCount> CountWith(const Board &board, Count count) {
    const uint64_t before = board.Frames();
    std::optional<ToolCount> counted = count();
    if (counted) counted->frames = board.Frames() - before;
    return counted;
}

// The emulator's threads by the part of a processor each kept busy, busiest first.
std::string EmulatorThreads(const Costs &costs) {
    std::vector<std::pair<double, std::string>> threads;
    for (const auto &[name, thread] : costs.emulator.byName) threads.push_back({costs.Share(thread), name});
    std::sort(threads.rbegin(), threads.rend());
    std::string text;
    for (const auto &[share, name] : threads) {
        if (share < 0.005) continue;
        char part[64];
        std::snprintf(part, sizeof part, "%s%s %.0f%%", text.empty() ? "" : ", ", name.c_str(), share * 100);
        text += part;
    }
    return text;
}

struct StreamFigures {
    Stream::Summary summary;
    double stealMs = 0;  // over the whole stream
    Costs costs;
    std::optional<ToolCount> perf, strace;
};

// One stream of `frames` at `format`: once it runs, the kernel's counters over a window, then
// perf's over another; to its end. strace on a stream of its own: it slows the calls it counts,
// and so the stream, whose drops would no longer tell anything.
std::optional<StreamFigures> MeasureStream(const FrameFormat &format, unsigned frames) {
    Board board(kRate);
    StreamFigures figures;
    {
        const double stealBefore = StealMilliseconds();
        Stream stream(frames, format);
        if (!board.WaitForFrames(0, unsigned(kRate))) return std::nullopt;  // a second to settle
        std::optional<Costs> costs = CountOver(board, stream, kCountSeconds);
        figures.perf = CountWith(board, [&]() -> std::optional<ToolCount> {
            std::optional<korvo::bench::PerfCounts> counts = korvo::bench::PerfCountOver(stream.Pid(), kCountSeconds);
            if (!counts) return std::nullopt;
            return ToolCount{0, counts->systemCalls, counts->contextSwitches};
        });
        std::optional<Stream::Summary> summary = stream.Finish();
        if (!costs || !summary) return std::nullopt;
        figures.costs = *costs;
        figures.summary = *summary;
        figures.stealMs = StealMilliseconds() - stealBefore;
    }
    Stream traced(unsigned(kRate * (kStraceSeconds + 3)), format);
    if (board.WaitForFrames(board.Frames(), unsigned(kRate))) {
        figures.strace = CountWith(board, [&]() -> std::optional<ToolCount> {
            std::optional<uint64_t> calls = korvo::bench::StraceCallsOver(traced.Pid(), kStraceSeconds);
            if (!calls) return std::nullopt;
            return ToolCount{0, *calls, std::nullopt};
        });
    }
    traced.Finish();
    return figures;
}

void PrintStream(const FrameFormat &format, const StreamFigures &figures, const Floors &floors) {
    const double floor = floors.plain;
    const Costs &costs = figures.costs;
    const Stream::Summary &summary = figures.summary;
    std::printf(
        "%s, %u frames at %.0f/s: drops=%u fps=%.1f (kvcapture's own cpu_us_per_frame=%.2f); the hypervisor "
        "took %.0f ms of the processors meanwhile (steal)\n",
        format.name, summary.frames, kRate, summary.drops, summary.fps, summary.cpuPerFrame, figures.stealMs);
    const double cpu = costs.HostCpuUs();
    std::printf("  host per frame, counted over %llu frames: CPU %.2f us = %.2f x the floor (goal <= %.1f: %s)\n",
                (unsigned long long)costs.frames, cpu, cpu / floor, kFloorFactorGoal,
                Verdict(cpu <= kFloorFactorGoal * floor));
    // The wake this host's service thread gets: woken on the other processor by a board that
    // goes on looking, at real-time priority if it has it.
    const bool realTime = costs.host.realTimeThreads > 0;
    if (std::optional<double> alike = realTime ? floors.realTime : floors.busyWaker)
        std::printf("  host per frame: %.2f x the wake as this path has it (%s service thread, %.2f us)\n",
                    cpu / *alike, realTime ? "a real-time" : "an ordinary", *alike);
    const double switches = costs.Per(costs.host.total.contextSwitches);
    std::printf("  host per frame: context switches %.2f (the kernel's counters)", switches);
    if (figures.perf && figures.perf->contextSwitches)
        std::printf(", %.2f (perf stat -e context-switches)", figures.perf->Per(*figures.perf->contextSwitches));
    // To the two decimals shown: kvcapture's main thread wakes once a second, and the service
    // thread sets the board's clock every ten, a thousandth of a switch a frame.
    std::printf(" (goal <= %.0f: %s)\n", kSwitchesGoal, Verdict(std::round(switches * 100) <= kSwitchesGoal * 100));
    std::optional<double> calls;
    std::printf("  host per frame: system calls");
    if (figures.perf) {
        calls = figures.perf->Per(figures.perf->systemCalls);
        std::printf(" %.2f (perf, raw_syscalls:sys_enter)", *calls);
    } else {
        std::printf(" - (perf cannot count them here)");
    }
    if (figures.strace) {
        const double traced = figures.strace->Per(figures.strace->systemCalls);
        std::printf(", %.2f (strace -c -f, which slows the stream down)", traced);
        calls = calls.value_or(traced);
    } else {
        std::printf(", - (strace cannot attach here)");
    }
    if (calls) std::printf(" (goal <= %.0f: %s)", kSystemCallsGoal, Verdict(*calls <= kSystemCallsGoal));
    std::printf("\n  emulator per frame: CPU %.1f us; its threads: %s of a processor\n", costs.EmulatorCpuUs(),
                EmulatorThreads(costs).c_str());
}

// When each callback ran, by the frame number of its frame.
class Arrivals {
public:
    explicit Arrivals(unsigned frames) : frames_(frames) { arrivals_.reserve(frames); }

    static int32_t OnFrame(void *context, const KvFrameInfo *info) {
        const Clock::time_point now = Clock::now();
        auto *self = static_cast<Arrivals *>(context);
        std::lock_guard lock(self->mutex_);
        if (self->arrivals_.size() < self->frames_) self->arrivals_.push_back({info->eventWord5, now});
        if (self->arrivals_.size() == self->frames_) self->done_.notify_one();
        return 0;
    }

    bool WaitForAll() {
        std::unique_lock lock(mutex_);
        return done_.wait_for(lock, std::chrono::seconds(60), [&] { return arrivals_.size() >= frames_; });
    }
    const std::vector<std::pair<uint32_t, Clock::time_point>> &All() const { return arrivals_; }

private:
    const size_t frames_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::pair<uint32_t, Clock::time_point>> arrivals_;
};

struct Latency {
    double median, p99;
    size_t frames;
    unsigned drops;
};

// Frame done on the board to the application's callback, for `frames` frames of 640x480 grey
// taken by this process through the library.
std::optional<Latency> MeasureLatency(unsigned frames) {
    Board board(kRate);
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    if (!device) return std::nullopt;
    std::vector<uint8_t> pixels(640 * 480);
    Arrivals arrivals(frames);
    unsigned drops = 0;
    KvHandle source = kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 0);
    KvHandle dest = kvCreateDestFromBuffer(pixels.data(), 640, 480, 0x208);
    KvHandle connection = 0;
    bool streamed = source && dest && kvSetDestCallback(dest, Arrivals::OnFrame, &arrivals) == 0 &&
                    (connection = kvCreateSurfaceConnection(source, dest)) != 0 && kvCapture(device, 1) == 0 &&
                    arrivals.WaitForAll();
    kvCapture(device, 0);
    if (connection) kvDeleteSurfaceConnection(connection);
    if (dest) kvDeleteDest(dest);
    kvCloseDevice(device);
    if (!streamed) return std::nullopt;
    std::map<uint32_t, Clock::time_point> reported = board.FrameTimes();
    std::vector<double> samples;
    for (const auto &[frame, arrived] : arrivals.All())
        if (auto done = reported.find(frame); done != reported.end())
            samples.push_back(std::chrono::duration<double, std::micro>(arrived - done->second).count());
    if (samples.empty()) return std::nullopt;
    if (!arrivals.All().empty()) drops = arrivals.All().back().first - arrivals.All().front().first + 1 - frames;
    std::sort(samples.begin(), samples.end());
    return Latency{samples[samples.size() / 2], samples[size_t(double(samples.size() - 1) * 0.99)], samples.size(),
                   drops};
}

// One headroom trial: 20 000 frames of 640x480 grey at `rate`, costs counted in the middle.
struct Trial {
    double rate;
    bool passed;
    Stream::Summary summary;
    Costs costs;
    double stealMs;
};

std::optional<Trial> TryRate(double rate) {
    Board board(rate);
    const double stealBefore = StealMilliseconds();
    Stream stream(kStreamFrames, kGrey);
    Trial trial{rate, false, {}, {}, 0};
    // A window in the middle third of the stream.
    const double seconds = kStreamFrames / rate / 3;
    if (board.WaitForFrames(0, kStreamFrames / 3)) {
        if (std::optional<Costs> costs = CountOver(board, stream, seconds)) trial.costs = *costs;
    }
    std::optional<Stream::Summary> summary = stream.Finish();
    if (!summary) return std::nullopt;
    trial.summary = *summary;
    trial.stealMs = StealMilliseconds() - stealBefore;
    trial.passed = summary->drops == 0 && summary->fps >= kRateKept * rate;
    return trial;
}

void PrintTrial(const Trial &trial) {
    const Costs &costs = trial.costs;
    std::printf(
        "  %6.0f/s: drops=%u fps=%.0f steal=%.0f ms; host %.0f%% of a processor (%.1f us a frame), emulator: %s\n",
        trial.rate, trial.summary.drops, trial.summary.fps, trial.stealMs, costs.Share(costs.host.total) * 100,
        costs.HostCpuUs(), EmulatorThreads(costs).c_str());
}

// What stopped the first rate that failed: frames the host did not give back in time (drops),
// or a clock that could not keep the rate (the emulator's video thread, or the two processors
// being full).
std::string Bound(const Trial &failed) {
    const Costs &costs = failed.costs;
    double busiest = 0;
    std::string busiestName;
    for (const auto &[name, thread] : costs.emulator.byName)
        if (costs.Share(thread) > busiest) busiest = costs.Share(thread), busiestName = name;
    const double host = costs.Share(costs.host.total), emulator = costs.Share(costs.emulator.total);
    char text[512];
    if (busiest > 0.9)
        std::snprintf(text, sizeof text, "the emulator: its %s thread kept %.0f%% of a processor busy",
                      busiestName.c_str(), busiest * 100);
    else if (host + emulator > 1.8)
        std::snprintf(text, sizeof text, "both processors: host %.0f%% and emulator %.0f%% of a processor", host * 100,
                      emulator * 100);
    else if (failed.summary.drops)
        std::snprintf(text, sizeof text,
                      "frames given back later than the board waits for them (%u drops; half a frame, %.0f us): the "
                      "slowest wake-ups of the path, not a processor (host %.0f%%, emulator %.0f%% of one, its %s "
                      "thread %.0f%%)",
                      failed.summary.drops, 0.5e6 / failed.rate, host * 100, emulator * 100, busiestName.c_str(),
                      busiest * 100);
    else
        std::snprintf(text, sizeof text, "the emulator's clock fell behind (%.0f of %.0f frames a second)",
                      failed.summary.fps, failed.rate);
    return text;
}

// A rate passes when a trial of it streams without a drop and keeps the rate. A trial that lost
// frames only is tried once more: the hypervisor taking a processor away for a millisecond
// (steal) drops a frame at any rate, and that says nothing of the rate.
std::optional<Trial> TryRateTwice(double rate) {
    std::optional<Trial> trial = TryRate(rate);
    if (trial) PrintTrial(*trial);
    if (trial && !trial->passed && trial->summary.fps >= kRateKept * rate) {
        trial = TryRate(rate);
        if (trial) PrintTrial(*trial);
    }
    return trial;
}

// Doubles the rate until it fails, then halves the gap down to 5%.
void Headroom() {
    std::printf(
        "headroom, 640x480 8-bit grey, %u frames a trial (no drop, at least %.0f%% of the rate; one more trial "
        "after drops alone):\n",
        kStreamFrames, kRateKept * 100);
    std::optional<Trial> passed, failed;
    for (double rate = kRate; !failed && rate <= 64000; rate *= 2) {
        std::optional<Trial> trial = TryRateTwice(rate);
        if (!trial) break;
        (trial->passed ? passed : failed) = trial;
    }
    while (passed && failed && failed->rate - passed->rate > 0.05 * passed->rate) {
        std::optional<Trial> trial = TryRateTwice(std::round((passed->rate + failed->rate) / 2));
        if (!trial) break;
        (trial->passed ? passed : failed) = trial;
    }
    if (!passed) {
        std::printf("headroom: not even %.0f frames a second\n", kRate);
        return;
    }
    std::printf("headroom: %.0f frames a second", passed->rate);
    if (failed) std::printf("; at %.0f/s bounded by %s", failed->rate, Bound(*failed).c_str());
    std::printf("\n");
}

}  // namespace

int main() {
    std::printf("capture_bench: %u processors, load average %.2f at the start\n",
                unsigned(std::thread::hardware_concurrency()), LoadAverage());
    std::optional<Floors> floors = MeasureFloors();
    if (!floors) {
        std::fprintf(stderr, "capture_bench: thread_wake_bench did not run\n");
        return 1;
    }
    std::printf("floor: one cross-process thread wake costs %.2f us of CPU (thread_wake_bench, now)\n", floors->plain);
    auto show = [](const std::optional<double> &figure) {
        char text[32] = "-";
        if (figure) std::snprintf(text, sizeof text, "%.2f", *figure);
        return std::string(text);
    };
    std::printf("  the waker staying on its processor: %s us with ordinary threads, %s us at real-time priority\n",
                show(floors->busyWaker).c_str(), show(floors->realTime).c_str());

    bool dropless = true;
    for (const FrameFormat &format : {kGrey, kColour}) {
        std::optional<StreamFigures> figures = MeasureStream(format, kStreamFrames);
        if (!figures) {
            std::fprintf(stderr, "capture_bench: the %s stream did not run\n", format.name);
            return 1;
        }
        PrintStream(format, *figures, *floors);
        dropless = dropless && figures->summary.drops == 0;
    }
    std::printf("drops: %s in %u frames of each size (goal: none)\n", dropless ? "none" : "SOME", kStreamFrames);

    std::optional<Latency> latency = MeasureLatency(kLatencyFrames);
    if (!latency) {
        std::fprintf(stderr, "capture_bench: the latency run did not complete\n");
        return 1;
    }
    std::printf(
        "latency, board frame done to callback, %zu frames (%u drops): median %.1f us (goal <= %.0f: %s), "
        "p99 %.1f us (goal <= %.0f: %s)\n",
        latency->frames, latency->drops, latency->median, kMedianGoalUs, Verdict(latency->median <= kMedianGoalUs),
        latency->p99, kP99GoalUs, Verdict(latency->p99 <= kP99GoalUs));

    Headroom();
    std::printf("load average %.2f at the end\n", LoadAverage());
    return 0;
}
