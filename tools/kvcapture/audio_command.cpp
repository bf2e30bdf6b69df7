// kvcapture audio: a Birch HD's audio stream into a WAV file. The audio source is the
// board's second source row; its blocks land in a destination of one block, and each is
// copied to the file from the destination's callback before the board may write the next.
#include "boards.h"
#include "capture.h"
#include "commands.h"
#include "wav_file.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

namespace kvcapture {
namespace {

// The source configuration that names a Birch HD's audio source.
constexpr GUID kAudioConfiguration = {0x5C841837, 0x8FAC, 0x46DA, {0xBA, 0xE2, 0x39, 0x20, 0xEA, 0x22, 0xD4, 0x3C}};
constexpr uint32_t kSampleRate = 48000;
constexpr uint16_t kChannels = 2;
constexpr uint32_t kFrameBytes = kChannels * 2;
// The board's own block, a tenth of a second: a smaller buffer only means more blocks.
constexpr int kBlockBytes = kSampleRate / 10 * kFrameBytes;
// Beyond the recording's own length, how long blocks may be late before the board counts as
// silent.
constexpr auto kGrace = std::chrono::seconds(5);

// The blocks as they come, into the file until it holds what was asked.
class Recording {
public:
    Recording(WavFile &wav, uint64_t wantedBytes) : wav_(wav), wantedBytes_(wantedBytes) {}

    // Where the blocks land; blocks before it is known are not this recording's.
    void Attach(const uint8_t *blockMemory) {
        std::lock_guard lock(mutex_);
        blockMemory_ = blockMemory;
    }

    // Runs on the board's service thread; the block memory holds the samples until it returns.
    void Take(const KvFrameInfo &info) {
        std::lock_guard lock(mutex_);
        if (ended_ || !blockMemory_) return;
        // A block the board had to drop still took its sequence number: silence in its place
        // keeps the file's time the stream's.
        const uint32_t sequence = info.eventWord5;
        if (next_ && sequence > *next_) {
            drops_ += sequence - *next_;
            const std::vector<uint8_t> silence(size_t(sequence - *next_) * info.dataSize);
            Write(silence.data(), silence.size());
        }
        next_ = sequence + 1;
        ++blocks_;
        Write(blockMemory_, std::min<uint32_t>(info.dataSize, kBlockBytes));
        if (ended_) done_.notify_all();
    }

    // True when the file holds what was asked before `deadline`.
    bool WaitUntilDone(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        done_.wait_until(lock, deadline, [this] { return ended_; });
        ended_ = true;  // blocks that come late go nowhere
        return !failed_ && wav_.DataBytes() == wantedBytes_;
    }

    uint64_t Blocks() {
        std::lock_guard lock(mutex_);
        return blocks_;
    }
    uint64_t Drops() {
        std::lock_guard lock(mutex_);
        return drops_;
    }

private:
    void Write(const uint8_t *bytes, size_t count) {
        if (ended_) return;
        const size_t take = size_t(std::min<uint64_t>(count, wantedBytes_ - wav_.DataBytes()));
        failed_ = !wav_.Append({bytes, take});
        ended_ = failed_ || wav_.DataBytes() == wantedBytes_;
    }

    WavFile &wav_;
    const uint64_t wantedBytes_;
    std::mutex mutex_;
    std::condition_variable done_;
    const uint8_t *blockMemory_ = nullptr;
    std::optional<uint32_t> next_;
    uint64_t blocks_ = 0;
    uint64_t drops_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

int32_t OnBlock(void *context, const KvFrameInfo *info) {
    static_cast<Recording *>(context)->Take(*info);
    return 0;
}

}  // namespace

int Audio(const Arguments &arguments) {
    auto options =
        Options::Parse(arguments, {{"--model", true}, {"--index", true}, {"--seconds", true}, {"--output", true}});
    if (!options) return kExitBadRequest;
    auto board = ReadBoardChoice(*options);
    if (!board) return kExitBadRequest;
    if (board->model->type != &KVDEVICE_BIRCHHD) {
        std::fprintf(stderr, "kvcapture: only the Birch HD (--model birchhd) has audio\n");
        return kExitBadRequest;
    }
    long long seconds = 0;
    if (!options->Has("--seconds") || !options->Has("--output") || !options->Words().empty()) {
        std::fprintf(stderr, "kvcapture: audio takes --seconds S and --output FILE.wav\n");
        return kExitBadRequest;
    }
    if (!options->ReadNumber("--seconds", 1, 3600, seconds)) return kExitBadRequest;

    // Declared before the capture, so that its callback is gone before they are.
    WavFile wav(kSampleRate, kChannels);
    Recording recording(wav, uint64_t(seconds) * kSampleRate * kFrameBytes);
    CaptureRequest request{*board, InputChoice{kAudioConfiguration}, KV_FORMAT_BYTE_STREAM, kBlockBytes, 1};
    request.callback = OnBlock;
    request.context = &recording;
    Capture capture(request);
    if (!capture.IsReady() || !wav.Create(options->Value("--output"))) return kExitFailed;
    recording.Attach(capture.Memory().Pixels());
    if (!capture.Start()) return kExitFailed;
    const bool complete =
        recording.WaitUntilDone(std::chrono::steady_clock::now() + std::chrono::seconds(seconds) + kGrace);
    capture.Stop();
    if (!complete) {
        std::fprintf(stderr, "kvcapture: the audio stopped after %llu blocks\n",
                     (unsigned long long)recording.Blocks());
        return kExitFailed;
    }
    if (!wav.Finish()) return kExitFailed;
    std::printf("blocks=%llu drops=%llu bytes=%llu\n", (unsigned long long)recording.Blocks(),
                (unsigned long long)recording.Drops(), (unsigned long long)wav.DataBytes());
    return kExitDone;
}

}  // namespace kvcapture
