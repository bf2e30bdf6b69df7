// kvcapture grab: N frames from one input, each saved to its own image file.
#include "capture.h"
#include "commands.h"
#include "formats.h"
#include "frame_files.h"
#include "imaging/image_writers.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace kvcapture {
namespace {

using namespace korvo::imaging;

constexpr auto kFrameWait = std::chrono::seconds(5);
// The sides of a picture a destination of this command holds: from a few pixels to what a
// board delivers at most.
constexpr long long kLeastSide = 16, kMostSide = 8192;

// Hands one frame at a time from the service thread to the saving thread: a frame that
// completes while the last one is still being saved is left to the board.
class FrameHandOff {
public:
    explicit FrameHandOff(size_t bytes) : frame_(bytes), saving_(bytes) {}

    void Attach(const uint8_t *pixels) {
        std::lock_guard lock(mutex_);
        pixels_ = pixels;
    }

    static int32_t OnFrame(void *context, const KvFrameInfo *) {
        auto *self = static_cast<FrameHandOff *>(context);
        std::lock_guard lock(self->mutex_);
        if (!self->full_) {
            std::memcpy(self->frame_.data(), self->pixels_, self->frame_.size());
            self->full_ = true;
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
    std::mutex mutex_;
    std::condition_variable arrived_;
    const uint8_t *pixels_ = nullptr;
    std::vector<uint8_t> frame_;
    std::vector<uint8_t> saving_;
    bool full_ = false;
};

}  // namespace

int Grab(const Arguments &arguments) {
    auto options = Options::Parse(arguments, CaptureOptions({{"--output", true}, {"--gray", false}}));
    if (!options) return kExitBadRequest;
    auto board = ReadBoardChoice(*options);
    long long frames = 1;
    if (!board || !options->ReadNumber("--frames", 1, 1000000, frames)) return kExitBadRequest;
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

    FrameHandOff handOff(FrameBytes(request.formatCode, request.width, request.height));
    request.callback = FrameHandOff::OnFrame;
    request.context = &handOff;
    Capture capture(request);
    if (!capture.IsReady()) return kExitFailed;
    handOff.Attach(capture.Memory().Pixels());
    if (!capture.Start()) return kExitFailed;

    for (int frame = 0; frame < frames; ++frame) {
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
