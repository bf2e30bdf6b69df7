// kvcapture stream: N frames into one destination, or into one destination per channel of
// a board that captures several at once, each frame given back to the board at once; with
// the rate, the drops and the host's CPU cost per frame. With --pipe, through a pipe
// (inserted_pipe.h); the JPEG pipe's pictures can be saved as files.
#include "capture.h"
#include "channel_list.h"
#include "commands.h"
#include "display_window.h"
#include "formats.h"
#include "frame_file_saver.h"
#include "frame_files.h"
#include "stream_display.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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
    bool Complete() const { return Frames() >= target_; }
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

using Counters = std::vector<std::unique_ptr<FrameCounter>>;

// What all channels together have had so far.
struct Totals {
    uint64_t frames = 0;
    uint64_t drops = 0;
    double rate = 0;
};

Totals Sum(const Counters &counters) {
    Totals totals;
    for (const auto &counter : counters) {
        totals.frames += counter->Frames();
        totals.drops += counter->Drops();
        totals.rate += counter->Rate();
    }
    return totals;
}

// Waits for every frame of every channel, showing the rate once a second on a terminal.
// False when the frames stop coming.
bool Follow(const Counters &counters) {
    const bool readOut = isatty(STDERR_FILENO);
    uint64_t seen = 0;
    auto lastProgress = Clock::now();
    bool complete = false;
    while (true) {
        auto waiting = std::ranges::find_if(counters, [](const auto &counter) { return !counter->Complete(); });
        if ((complete = waiting == counters.end())) break;
        if ((*waiting)->WaitForAll(kReadOutEvery)) continue;
        Totals totals = Sum(counters);
        if (totals.frames != seen) lastProgress = Clock::now();
        if (Clock::now() - lastProgress > kStallLimit) break;
        seen = totals.frames;
        if (readOut)
            std::fprintf(stderr, "\rkvcapture: %llu frames, %.1f fps, %llu drops ", (unsigned long long)totals.frames,
                         totals.rate, (unsigned long long)totals.drops);
    }
    if (readOut && seen) std::fputc('\n', stderr);
    if (!complete)
        std::fprintf(stderr, "kvcapture: no frame from the board for %lld s\n",
                     static_cast<long long>(kStallLimit.count()));
    return complete;
}

// The channels to stream: --channels, else the one input's channel.
std::optional<std::vector<int>> ReadChannels(const Options &options, const BoardChoice &board,
                                             const InputChoice &input) {
    if (!options.Has("--channels")) return std::vector<int>{input.channel};
    if (options.Has("--channel")) {
        std::fprintf(stderr, "kvcapture: give --channel or --channels, not both\n");
        return std::nullopt;
    }
    const int count = ChannelCount(*board.model);
    auto channels = ParseChannelList(options.Value("--channels"), count);
    if (!channels)
        std::fprintf(stderr, "kvcapture: bad --channels '%s' (channels from 0 to %d, as 0-3 or 0,2, each once)\n",
                     options.Value("--channels").c_str(), count - 1);
    return channels;
}

// --output, which saves the jpeg pipe's pictures: false (having said why) when it is given
// without that pipe, for several channels, or for several frames without %d.
bool ReadOutput(const Options &options, const std::optional<PipeChoice> &pipe, long long frames) {
    if (!options.Has("--output")) return true;
    const char *problem = !pipe || pipe->kind != PipeKind::Jpeg ? "--output goes with --pipe jpeg"
                          : options.Has("--channels")           ? "--output takes frames of one channel"
                          : frames > 1 && !HasFrameNumber(options.Value("--output"))
                              ? "more than one frame needs %d in the output path"
                              : nullptr;
    if (problem) std::fprintf(stderr, "kvcapture: %s\n", problem);
    return !problem;
}

}  // namespace

int Stream(const Arguments &arguments) {
    auto options = Options::Parse(arguments, CaptureOptions({{"--format", true},
                                                             {"--memory", true},
                                                             {"--channels", true},
                                                             {"--display", false},
                                                             {"--pipe", true},
                                                             {"--pipe-param", true},
                                                             {"--output", true}}));
    if (!options) return kExitBadRequest;
    auto board = ReadBoardChoice(*options);
    long long frames = 100, width = 640, height = 480;
    std::optional<PipeChoice> pipe;
    if (!board || !options->ReadNumber("--frames", 1, 100000000, frames) ||
        !options->ReadNumber("--width", 16, 8192, width) || !options->ReadNumber("--height", 16, 8192, height) ||
        !ReadPipeChoice(*options, pipe) || !ReadOutput(*options, pipe, frames))
        return kExitBadRequest;
    if (pipe && pipe->kind == PipeKind::Region && !RegionInside(*pipe, int(width), int(height))) return kExitBadRequest;
    // The JPEG pipe compresses colour unless asked for another format.
    auto format =
        ParseFormatCode(options->ValueOr("--format", pipe && pipe->kind == PipeKind::Jpeg ? "0x20" : "0x208"));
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
    // The window before the board: without a display there is nothing to open it for.
    std::unique_ptr<DisplayWindow> window;
    if (options->Has("--display") && !(window = DisplayWindow::Open(int(width), int(height)))) return kExitFailed;
    auto variant = BoardVariant(*board);
    if (!variant) return kExitFailed;
    auto input = ReadInputChoice(*options, *board, *variant);
    if (!input) return kExitBadRequest;
    auto channels = ReadChannels(*options, *board, *input);
    if (!channels) return kExitBadRequest;

    Counters counters;
    std::vector<ChannelReceiver> receivers;
    for (int channel : *channels) {
        counters.push_back(std::make_unique<FrameCounter>(uint32_t(frames)));
        receivers.push_back({channel, FrameCounter::OnFrame, counters.back().get()});
    }
    std::unique_ptr<FrameFileSaver> saver;
    if (options->Has("--output")) {
        saver = std::make_unique<FrameFileSaver>(options->Value("--output"), uint32_t(frames), FrameCounter::OnFrame,
                                                 counters.front().get());
        receivers.front() = {receivers.front().channel, FrameFileSaver::OnFrame, saver.get()};
    }
    CaptureRequest request{*board,     *input,      *format,
                           int(width), int(height), memory == "device" ? MemoryKind::Device : MemoryKind::User};
    request.pipe = pipe ? &*pipe : nullptr;
    Capture capture(request, receivers);
    if (!capture.IsReady()) return kExitFailed;
    std::optional<StreamDisplay> shown;  // goes before the capture closes the board
    if (window &&
        !shown.emplace(capture.Device(), *input, channels->front(), int(width), int(height), window->Id()).IsShowing())
        return kExitFailed;
    const double cpuAtStart = CpuSeconds();
    if (!capture.Start()) return kExitFailed;
    bool complete = Follow(counters);
    const double cpu = CpuSeconds() - cpuAtStart;
    capture.Stop();
    if (!complete) return kExitFailed;
    if (auto failure = saver ? saver->Failure() : std::nullopt) {
        std::fprintf(stderr, "kvcapture: %s\n", failure->c_str());
        return kExitFailed;
    }
    const Totals totals = Sum(counters);
    if (options->Has("--channels")) {
        for (size_t i = 0; i < counters.size(); ++i)
            std::printf("channel=%d frames=%u drops=%u fps=%.1f\n", (*channels)[i], counters[i]->Frames(),
                        counters[i]->Drops(), counters[i]->Rate());
        std::printf("total ");
    }
    std::printf("frames=%llu drops=%llu fps=%.1f cpu_us_per_frame=%.2f\n", (unsigned long long)totals.frames,
                (unsigned long long)totals.drops, totals.rate, cpu * 1e6 / double(totals.frames));
    return kExitDone;
}

}  // namespace kvcapture
