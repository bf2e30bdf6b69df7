// The command round trip (CMD_PING through the mailbox and doorbell) and the delay from an
// event posted by the board to its handler running on the service thread.
#include "board/debug_interfaces.h"
#include "control_request.h"
#include "emulator_process.h"

#include <korvo/korvo.h>
#include <korvo_wire/mailbox.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using Clock = std::chrono::steady_clock;

// One open Alder board for all benchmarks of this program.
struct OpenBoard {
    // Members initialize in declaration order, so the emulator with its one Alder board is running
    // before the device is opened.
    korvo::test::RunningEmulator emulator{{"--boards", "alder:1"}};
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    korvo::IDM642Debug *board = nullptr;
    OpenBoard() {
        // board stays null when the device or the interface is missing; each benchmark checks it
        // and skips.
        if (device) kvGetInterfaceFromHandle(device, &IID_IDM642Debug, reinterpret_cast<void **>(&board));
    }
    ~OpenBoard() {
        if (board) board->Release();
        if (device) kvCloseDevice(device);
    }
};

// A function-local static: the emulator starts once, at the first benchmark that asks, and stops
// at program exit.
OpenBoard &Board() {
    static OpenBoard board;
    return board;
}

// Per-call figures: the median and the 99th percentile of single round trips.
void ReportPercentiles(benchmark::State &state, std::vector<double> &samples) {
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    // With 5000 samples the median is index 2500 and the 99th percentile is index 4949, from 4999
    // x 0.99 rounded down.
    state.counters["p99_us"] = samples[size_t(double(samples.size() - 1) * 0.99)];
}

void BM_PingRoundTrip(benchmark::State &state) {
    auto *board = Board().board;
    if (!board) return state.SkipWithError("no board");
    std::vector<double> samples;
    for (auto _ : state) {
        auto start = Clock::now();
        uint32_t answer = 0;
        if (board->SendCommandResult(korvo::wire::CMD_PING, nullptr, 0, 1000, 0, &answer) != KV_S_OK || !answer)
            return state.SkipWithError("ping failed");
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    ReportPercentiles(state, samples);
}
BENCHMARK(BM_PingRoundTrip)->Iterations(5000);

// Notes when the handler ran.
class TimingHandler final : public korvo::ICallbackHandler {
public:
    HRESULT QueryInterface(const GUID &, void **object) override {
        *object = nullptr;
        return KV_E_NOINTERFACE;
    }
    // Fixed counts: the handler lives on the benchmark's stack, and Release never deletes it.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT OnEvent(const void *, uint32_t) override {
        // The raw tick count of the steady clock, so the benchmark thread can compare it with its
        // own stamp.
        ranAt = Clock::now().time_since_epoch().count();
        return KV_S_OK;
    }
    std::atomic<int64_t> ranAt{0};
};

void BM_EventToHandler(benchmark::State &state) {
    auto *board = Board().board;
    if (!board) return state.SkipWithError("no board");
    TimingHandler handler;
    board->RegisterCallbackHandler(1000, &handler);
    std::vector<double> samples;
    for (auto _ : state) {
        // Cleared before each post, so the wait below ends only when this event's handler has
        // written a new time.
        handler.ranAt = 0;
        auto posted = Clock::now();
        if (!korvo::bench::SendControlRequest(Board().emulator.RuntimeDir(), "event 0 1000 1"))
            return state.SkipWithError("post failed");
        while (handler.ranAt == 0) std::this_thread::yield();
        // Both values are tick counts of the same clock; with nanosecond ticks, multiplying by
        // 1e-3 gives microseconds.
        samples.push_back(double(handler.ranAt - posted.time_since_epoch().count()) * 1e-3);
    }
    board->UnregisterCallbackHandler(1000);
    ReportPercentiles(state, samples);
}
BENCHMARK(BM_EventToHandler)->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
