// The capture path end to end: kvcapture stream against an emulated Alder board sending
// 1000 frames a second. Reports the drops and the host CPU time per frame of 640x480 8-bit
// grey frames (goals: no drop, at most 20 us), then the CPU time per frame of 720x480 32-bit
// frames against the time one copy of such a frame takes (goal: under a tenth).
#include "emulator_process.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Summary {
    unsigned frames = 0;
    unsigned drops = 0;
    double fps = 0;
    double cpuPerFrame = 0;  // microseconds
};

// Runs kvcapture stream with `options` and reads its summary line.
std::optional<Summary> Stream(const std::string &options) {
    std::string command = std::string(KVCAPTURE_PATH) + " stream --model alder " + options;
    FILE *out = popen(command.c_str(), "r");
    if (!out) return std::nullopt;
    Summary summary;
    int fields = std::fscanf(out, "frames=%u drops=%u fps=%lf cpu_us_per_frame=%lf", &summary.frames, &summary.drops,
                             &summary.fps, &summary.cpuPerFrame);
    bool ok = pclose(out) == 0 && fields == 4;
    if (!ok) std::fprintf(stderr, "capture_bench: '%s' failed\n", command.c_str());
    return ok ? std::optional(summary) : std::nullopt;
}

// The median time of one memcpy of `bytes`, in microseconds, with both buffers warm.
double CopyMicroseconds(size_t bytes) {
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    std::vector<double> samples;
    for (int i = 0; i < 201; ++i) {
        auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        asm volatile("" : : "r"(to.data()) : "memory");  // keep the copy
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

const char *Verdict(bool met) { return met ? "goal met" : "GOAL MISSED"; }

}  // namespace

int main() {
    korvo::test::RunningEmulator emulator({"--boards", "alder:2", "--fps", "1000"});

    auto grey = Stream("--frames 10000 --format 0x208 --width 640 --height 480");
    if (!grey) return 1;
    std::printf(
        "640x480 0x208, 10000 frames: drops=%u fps=%.1f cpu_us_per_frame=%.2f"
        "  (goals: 0 drops, <= 20 us: %s)\n",
        grey->drops, grey->fps, grey->cpuPerFrame, Verdict(grey->drops == 0 && grey->cpuPerFrame <= 20));

    auto colour = Stream("--frames 3000 --format 0x20 --width 720 --height 480");
    if (!colour) return 1;
    double copy = CopyMicroseconds(size_t(720) * 480 * 4);
    std::printf(
        "720x480 0x20, 3000 frames: drops=%u fps=%.1f cpu_us_per_frame=%.2f, one memcpy of the frame %.2f us, "
        "ratio %.3f  (goal: under 0.1: %s)\n",
        colour->drops, colour->fps, colour->cpuPerFrame, copy, colour->cpuPerFrame / copy,
        Verdict(colour->cpuPerFrame < copy / 10));
    return 0;
}
