// Reading DSP memory through the mapped window against a plain memcpy of the same size.
#include "driver/kernel_interface.h"
#include "emulator_process.h"

#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// 4 << 20 is 4,194,304 bytes (4 MiB). Both benchmarks move this many bytes per iteration, so their
// bytes-per-second figures compare directly.
constexpr size_t kSize = 4 << 20;

void BM_Memcpy4MiB(benchmark::State &state) {
    std::vector<uint8_t> source(kSize, 0x5A), destination(kSize);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), kSize);
        // Keeps the copy from being dropped as a store nobody reads.
        benchmark::DoNotOptimize(destination.data());
    }
    // Throughput comes from the iterations times kSize; for example, 100 iterations report 400 MiB
    // processed.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_Memcpy4MiB);

void BM_WindowReadMemory4MiB(benchmark::State &state) {
    // Each call of this function starts its own emulator and stops it on return. That setup stays
    // outside the timed loop.
    korvo::test::RunningEmulator emulator({"--boards", "alder:2"});
    korvo::ComPtr<korvo::IKernelInterface2> channel;
    if (korvo::Failed(korvo::CreateKernelInterface(korvo::IID_IKernelInterface2, channel.put_void())) ||
        korvo::Failed(channel->Open(0))) {
        state.SkipWithError("no board");
        return;
    }
    std::vector<uint8_t> destination(kSize);
    std::vector<uint8_t> pattern(kSize, 0xA5);
    channel->WriteMemory(0x80000000, pattern.data(), kSize);  // fault the pages in first
    for (auto _ : state) {
        // Reads the same address the write above touched, so every timed read covers pages that
        // are already in.
        channel->ReadMemory(0x80000000, destination.data(), kSize);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_WindowReadMemory4MiB);

}  // namespace

BENCHMARK_MAIN();
