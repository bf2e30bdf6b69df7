// kvcapture grab: N frames from one input, each saved to its own image file; with
// --on-trigger, the frame that follows each edge on a trigger input (one picture per part
// passing a sensor).
#include "capture.h"
#include "commands.h"
#include "formats.h"
#include "frame_files.h"
#include "imaging/image_writers.h"
#include "trigger_lines.h"
#include "trigger_watch.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace kvcapture {
namespace {

using namespace korvo::imaging;

constexpr auto kFrameWait = std::chrono::seconds(5);
// The sides of a picture a destination of this command holds: from a few pixels to what a
// board delivers at most.
constexpr long long kLeastSide = 16, kMostSide = 8192;
constexpr long long kLongestTimeoutMs = 86400000;  // a day

// Hands one frame at a time from the service thread to the saving thread: a frame that
// completes while the last one is still being saved is left to the board. After edges, a
// frame is taken only when an edge came before it and has had none yet, one per edge.
class FrameHandOff {
public:
    FrameHandOff(size_t bytes, bool afterEdges) : afterEdges_(afterEdges), frame_(bytes), saving_(bytes) {}

    void Attach(const uint8_t *pixels) {
        std::lock_guard lock(mutex_);
        pixels_ = pixels;
    }

    // On the service thread, as the edge's trigger callback: frames and edges come one at a
    // time from there, so the next frame taken is the one that completes after this edge.
    void OweFrame() {
        std::lock_guard lock(mutex_);
        ++framesOwed_;
    }

    static int32_t OnFrame(void *context, const KvFrameInfo *) {
        auto *self = static_cast<FrameHandOff *>(context);
        std::lock_guard lock(self->mutex_);
        if (!self->full_ && (!self->afterEdges_ || self->framesOwed_ > 0)) {
            std::memcpy(self->frame_.data(), self->pixels_, self->frame_.size());
            self->full_ = true;
            if (self->afterEdges_) --self->framesOwed_;
            self->arrived_.notify_one();
        }
        return 0;  // the board has its buffer back at once
    }

    // The next frame, or nothing when none comes in time.
    const std::vector<uint8_t> *Wait() {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, kFrameWait, [&] { return full_; })) return nullptr;
        saving_.swap(frame_);
        full_ = false;
        return &saving_;
    }

private:
    const bool afterEdges_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    long long framesOwed_ = 0;  // edges whose frame has not come yet
    const uint8_t *pixels_ = nullptr;
    std::vector<uint8_t> frame_;
    std::vector<uint8_t> saving_;
    bool full_ = false;
};

// What --on-trigger asks: a frame after each edge of one kind on one line.
struct TriggerRequest {
    std::string line;  // as typed: checked against the board once it is open
    EdgeKind edge = EdgeKind::Rising;
    std::optional<std::chrono::milliseconds> timeout;  // for each edge; none: no limit
};

// False (and says why) when the trigger options are bad; `request` is left empty without
// --on-trigger.
bool ReadTriggerRequest(const Options &options, std::optional<TriggerRequest> &request) {
    if (!options.Has("--on-trigger")) {
        if (!options.Has("--edge") && !options.Has("--timeout")) return true;
        std::fprintf(stderr, "kvcapture: --edge and --timeout go with --on-trigger\n");
        return false;
    }
    TriggerRequest asked;
    asked.line = options.Value("--on-trigger");
    if (options.Has("--edge")) {
        auto edge = ParseEdgeKind(options.Value("--edge"));
        if (!edge) return false;
        asked.edge = *edge;
    }
    long long timeoutMs = 0;
    if (!options.ReadNumber("--timeout", 1, kLongestTimeoutMs, timeoutMs)) return false;
    if (options.Has("--timeout")) asked.timeout = std::chrono::milliseconds(timeoutMs);
    request = asked;
    return true;
}

}  // namespace

int Grab(const Arguments &arguments) {
    auto options = Options::Parse(
        arguments,
        CaptureOptions(
            {{"--output", true}, {"--gray", false}, {"--on-trigger", true}, {"--edge", true}, {"--timeout", true}}));
    if (!options) return kExitBadRequest;
    auto board = ReadBoardChoice(*options);
    long long frames = 1;
    std::optional<TriggerRequest> trigger;
    if (!board || !options->ReadNumber("--frames", 1, 1000000, frames) || !ReadTriggerRequest(*options, trigger))
        return kExitBadRequest;
    if (!options->Has("--output")) {
        std::fprintf(stderr, "kvcapture: --output is required\n");
        return kExitBadRequest;
    }
    const std::string &pattern = options->Value("--output");
    bool gray = options->Has("--gray");
    auto imageFormat = FormatForPath(FramePath(pattern, 0), gray);
    if (!imageFormat) {
        std::fprintf(stderr, "kvcapture: cannot tell the image format from '%s' (%s)\n", pattern.c_str(),
                     gray ? "--gray writes .bmp" : ".bmp, .jpg or .tif");
        return kExitBadRequest;
    }
    if (frames > 1 && !HasFrameNumber(pattern)) {
        std::fprintf(stderr, "kvcapture: more than one frame needs %%d in the output path\n");
        return kExitBadRequest;
    }
    auto variant = BoardVariant(*board);
    if (!variant) return kExitFailed;
    auto input = ReadInputChoice(*options, *board, *variant);
    if (!input) return kExitBadRequest;

    CaptureRequest request{*board, *input, gray ? KV_FORMAT_MONO8 : KV_FORMAT_RGB24};
    long long width = input->width > 0 ? input->width : 640, height = input->height > 0 ? input->height : 480;
    if (!options->ReadNumber("--width", kLeastSide, kMostSide, width) ||
        !options->ReadNumber("--height", kLeastSide, kMostSide, height))
        return kExitBadRequest;
    // The input's own size comes from its source configuration, which a file may hold.
    if (width > kMostSide || height > kMostSide) {
        std::fprintf(stderr,
                     "kvcapture: the input's picture of %lldx%lld is larger than a destination holds (%lld on "
                     "each side at most); give --width and --height\n",
                     width, height, kMostSide);
        return kExitFailed;
    }
    request.width = int(width);
    request.height = int(height);
    const PixelLayout layout = *LayoutForFormatCode(request.formatCode);

    FrameHandOff handOff(FrameBytes(request.formatCode, request.width, request.height), trigger.has_value());
    request.callback = FrameHandOff::OnFrame;
    request.context = &handOff;
    Capture capture(request);
    if (!capture.IsReady()) return kExitFailed;
    handOff.Attach(capture.Memory().Pixels());
    int triggerLine = 0;
    if (trigger)
        if (int refused = ReadInputLine(capture.Device(), trigger->line, triggerLine); refused != kExitDone)
            return refused;
    if (!capture.Start()) return kExitFailed;
    EdgeQueue edges;
    const std::string edgeKind =  // as messages name it: "rising ", "falling " or nothing for any
        !trigger || trigger->edge == EdgeKind::Any ? "" : EdgeKindName(trigger->edge) + std::string(" ");
    std::unique_ptr<TriggerWatch> watch;  // ends first: its callback uses handOff and edges
    if (trigger) {
        watch =
            std::make_unique<TriggerWatch>(capture.Device(), triggerLine, trigger->edge, [&](const TriggerEdge &edge) {
                handOff.OweFrame();
                edges.Push(edge);
            });
        if (!watch->IsWatching()) return kExitFailed;
        std::fprintf(stderr, "kvcapture: a frame after each %sedge on trigger line %d\n", edgeKind.c_str(),
                     triggerLine);
    }

    for (int frame = 0; frame < frames; ++frame) {
        if (trigger && !edges.Wait(trigger->timeout)) {
            std::fprintf(stderr, "kvcapture: no %sedge on trigger line %d within %lld ms\n", edgeKind.c_str(),
                         triggerLine, static_cast<long long>(trigger->timeout->count()));
            return kExitFailed;
        }
        const std::vector<uint8_t> *pixels = handOff.Wait();
        if (!pixels) {
            std::fprintf(stderr, "kvcapture: no frame from the board within %lld s\n",
                         static_cast<long long>(kFrameWait.count()));
            return kExitFailed;
        }
        const std::string path = FramePath(pattern, frame);
        FrameView view{pixels->data(), request.width, request.height,
                       std::ptrdiff_t(pixels->size() / size_t(request.height)), layout};
        std::string error;
        if (!SaveImage(view, path, *imageFormat, &error)) {
            std::fprintf(stderr, "kvcapture: %s\n", error.c_str());  // names the file and the reason
            return kExitFailed;
        }
        std::printf("%s\n", path.c_str());
    }
    return kExitDone;
}

}  // namespace kvcapture
