// The delay from an input edge to the application's trigger callback: 1000 edges on input
// line 0 of an emulated Alder board, each asked of the emulator through its control socket
// once the one before has reached the callback. Each is timed from the moment the emulator
// posted its event (its answer says when, on the monotonic clock both processes read) to the
// callback's start. Reports the median and the 99th percentile against their goals (under
// 100 us and under 1 ms), and for comparison the same from just before the control request,
// which adds the control socket's own round trip.
#include "control_request.h"
#include "emulator_process.h"

#include <korvo/korvo.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEdges = 1000;
constexpr int kLine = 0;
constexpr double kMedianGoalUs = 100, kP99GoalUs = 1000;
// An edge that has not reached the callback by then is lost, not late.
constexpr auto kLostAfter = std::chrono::seconds(2);

// The edges on kLine the callback has seen, and when it saw the last.
class Arrivals {
public:
    static int32_t OnTrigger(void *context, const KvTriggerInfo *info) {
        const Clock::time_point now = Clock::now();
        auto *self = static_cast<Arrivals *>(context);
        for (uint32_t i = 0; i < info->count; ++i) {
            if (info->events[i].line != kLine) continue;
            std::lock_guard lock(self->mutex_);
            ++self->edges_;
            self->last_ = now;
            self->arrived_.notify_one();
        }
        return 0;
    }

    // When edge number `edge` (from 1) arrived; nothing when it does not come.
    std::optional<Clock::time_point> WaitFor(int edge) {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, kLostAfter, [&] { return edges_ >= edge; })) return std::nullopt;
        return last_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    int edges_ = 0;
    Clock::time_point last_;
};

std::string SetLevel(int level) { return "trigger 0 " + std::to_string(kLine) + " " + std::to_string(level); }

// The time in the emulator's answer to an edge: "edge posted at NS ns".
std::optional<Clock::time_point> PostedAt(const std::string &answer) {
    unsigned long long nanoseconds = 0;
    if (std::sscanf(answer.c_str(), "edge posted at %llu ns", &nanoseconds) != 1) return std::nullopt;
    return Clock::time_point(std::chrono::nanoseconds(nanoseconds));
}

double Microseconds(Clock::duration span) { return std::chrono::duration<double, std::micro>(span).count(); }

struct Figures {
    double median, p99;
};

Figures Summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[size_t(double(samples.size() - 1) * 0.99)]};
}

const char *Verdict(bool met) { return met ? "goal met" : "GOAL MISSED"; }

}  // namespace

int main() {
    korvo::test::RunningEmulator emulator({"--boards", "alder:2"});
    const std::string &runtimeDir = emulator.RuntimeDir();
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    // Low before the watch begins, so that every request below is an edge.
    if (!device || !korvo::bench::SendControlRequest(runtimeDir, SetLevel(0))) {
        std::fprintf(stderr, "trigger_latency_bench: no board, or its emulator takes no trigger request\n");
        return 1;
    }
    Arrivals arrivals;
    if (kvSetTriggerCallback(device, Arrivals::OnTrigger, &arrivals) != 0) {
        std::fprintf(stderr, "trigger_latency_bench: the board takes no trigger callback\n");
        return 1;
    }
    std::vector<double> fromEdge, fromRequest;
    for (int edge = 1; edge <= kEdges; ++edge) {
        const Clock::time_point asked = Clock::now();
        std::optional<std::string> answer = korvo::bench::SendControlRequest(runtimeDir, SetLevel(edge % 2));
        std::optional<Clock::time_point> posted = answer ? PostedAt(*answer) : std::nullopt;
        if (!posted) {
            std::fprintf(stderr, "trigger_latency_bench: edge %d was not posted\n", edge);
            break;
        }
        auto arrived = arrivals.WaitFor(edge);
        if (!arrived) {
            std::fprintf(stderr, "trigger_latency_bench: edge %d did not reach the callback\n", edge);
            break;
        }
        fromEdge.push_back(Microseconds(*arrived - *posted));
        fromRequest.push_back(Microseconds(*arrived - asked));
    }
    kvSetTriggerCallback(device, nullptr, nullptr);
    kvCloseDevice(device);
    if (fromEdge.size() != size_t(kEdges)) return 1;
    const Figures edge = Summarise(fromEdge), request = Summarise(fromRequest);
    std::printf(
        "input edge to trigger callback, %d edges: median %.1f us (goal under %.0f us: %s), p99 %.1f us "
        "(goal under %.0f us: %s)\n",
        kEdges, edge.median, kMedianGoalUs, Verdict(edge.median < kMedianGoalUs), edge.p99, kP99GoalUs,
        Verdict(edge.p99 < kP99GoalUs));
    std::printf("control request to trigger callback: median %.1f us, p99 %.1f us\n", request.median, request.p99);
    return 0;
}
