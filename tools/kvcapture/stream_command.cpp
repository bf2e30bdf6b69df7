// kvcapture stream: N frames into one destination, each given back to the board at once,
// with the rate, the drops and the host's CPU cost per frame.
#include "capture.h"
#include "commands.h"
#include "formats.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace kvcapture {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kReadOutEvery = std::chrono::seconds(1);
constexpr auto kStallLimit = std::chrono::seconds(5);

// Counts frames on the service thread and touches no pixel.
class FrameCounter {
public:
    explicit FrameCounter(uint32_t target) : target_(target) {}

    static int32_t OnFrame(void *context, const KvFrameInfo *info) {
        auto *self = static_cast<FrameCounter *>(context);
        uint32_t count = self->frames_.load(std::memory_order_relaxed);
        if (count >= self->target_) return 0;
        int64_t now = Clock::now().time_since_epoch().count();
        if (count == 0) self->first_.store(now, std::memory_order_relaxed);
        self->last_.store(now, std::memory_order_relaxed);
        self->drops_.store(info->eventWord6, std::memory_order_relaxed);
        self->frames_.store(count + 1, std::memory_order_release);
        if (count + 1 == self->target_) {
            std::lock_guard lock(self->mutex_);
            self->done_.notify_one();
        }
        return 0;
    }

    // Waits up to `limit` for the last frame; true once it has come.
    bool WaitForAll(Clock::duration limit) {
        std::unique_lock lock(mutex_);
        return done_.wait_for(lock, limit, [&] { return Frames() >= target_; });
    }

    uint32_t Frames() const { return frames_.load(std::memory_order_acquire); }
    uint32_t Drops() const { return drops_.load(std::memory_order_relaxed); }
    // Frames per second between the first frame and the last so far.
    double Rate() const {
        uint32_t frames = Frames();
        std::chrono::duration<double> span =
            Clock::duration(last_.load(std::memory_order_relaxed) - first_.load(std::memory_order_relaxed));
        return frames > 1 && span.count() > 0 ? (frames - 1) / span.count() : 0.0;
    }

private:
    const uint32_t target_;
    std::atomic<uint32_t> frames_{0};
    std::atomic<uint32_t> drops_{0};
    std::atomic<int64_t> first_{0};  // steady clock ticks
    std::atomic<int64_t> last_{0};
    std::mutex mutex_;
    std::condition_variable done_;
};

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Waits for every frame, showing the rate once a second on a terminal. False when the
// frames stop coming.
bool Follow(FrameCounter &counter) {
    const bool readOut = isatty(STDERR_FILENO);
    uint32_t seen = 0;
    auto lastProgress = Clock::now();
    bool complete = false;
    while (!(complete = counter.WaitForAll(kReadOutEvery))) {
        uint32_t frames = counter.Frames();
        if (frames != seen) lastProgress = Clock::now();
        if (Clock::now() - lastProgress > kStallLimit) break;
        seen = frames;
        if (readOut)
            std::fprintf(stderr, "\rkvcapture: %u frames, %.1f fps, %u drops ", frames, counter.Rate(),
                         counter.Drops());
    }
    if (readOut && seen) std::fputc('\n', stderr);
    if (!complete)
        std::fprintf(stderr, "kvcapture: no frame from the board for %lld s\n",
                     static_cast<long long>(kStallLimit.count()));
    return complete;
}

}  // namespace

int Stream(const Arguments &arguments) {
    auto options = Options::Parse(arguments, CaptureOptions({{"--format", true}, {"--memory", true}}));
    if (!options) return kExitBadRequest;
    auto board = ReadBoardChoice(*options);
    long long frames = 100, width = 640, height = 480;
    if (!board || !options->ReadNumber("--frames", 1, 100000000, frames) ||
        !options->ReadNumber("--width", 16, 8192, width) || !options->ReadNumber("--height", 16, 8192, height))
        return kExitBadRequest;
    auto format = ParseFormatCode(options->ValueOr("--format", "0x208"));
    if (!format) {
        std::fprintf(stderr, "kvcapture: unknown format code '%s' (e.g. 0x208, 0x18, 0x20)\n",
                     options->Value("--format").c_str());
        return kExitBadRequest;
    }
    const std::string memory = options->ValueOr("--memory", "user");
    if (memory != "user" && memory != "device") {
        std::fprintf(stderr, "kvcapture: --memory is user or device, not '%s'\n", memory.c_str());
        return kExitBadRequest;
    }
    auto variant = BoardVariant(*board);
    if (!variant) return kExitFailed;
    auto input = ReadInputChoice(*options, *board, *variant);
    if (!input) return kExitBadRequest;

    FrameCounter counter{uint32_t(frames)};
    CaptureRequest request{*board,
                           *input,
                           *format,
                           int(width),
                           int(height),
                           memory == "device" ? MemoryKind::Device : MemoryKind::User,
                           FrameCounter::OnFrame,
                           &counter};
    Capture capture(request);
    if (!capture.IsReady()) return kExitFailed;
    const double cpuAtStart = CpuSeconds();
    if (!capture.Start()) return kExitFailed;
    bool complete = Follow(counter);
    const double cpu = CpuSeconds() - cpuAtStart;
    capture.Stop();
    if (!complete) return kExitFailed;
    std::printf("frames=%u drops=%u fps=%.1f cpu_us_per_frame=%.2f\n", counter.Frames(), counter.Drops(),
                counter.Rate(), cpu * 1e6 / counter.Frames());
    return kExitDone;
}

}  // namespace kvcapture
