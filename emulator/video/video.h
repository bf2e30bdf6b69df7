// The board's video as its DSP program runs it: the inputs (channels) with their
// configurations and signals, the surfaces the host connected, and the frame clock that
// writes a test picture into each connected surface's buffers in turn and reports it.
//
// - Channels: one, or four on a Cedar, all running at once. A source value names a channel
//   in its low bits (0x80000000 + k on a Cedar); 0x80000000 is channel 0.
// - Frame size: the configuration's width and height, or for -1 the standard's: 720 x 480
//   (525 lines), 720 x 576 (625 lines), 640 x 480 for digital inputs. Before any selection
//   analog boards show 525 lines and digital ones 640 x 480.
// - The clock ticks at the current channel's rate (30000/1001, 25 or 30 per second) or at
//   --fps, while a program runs and capture is on. Each tick every connected surface takes
//   its next buffer; one still held by the host gets half a frame to be released, then the
//   frame is dropped and counted.
// - A board with a scaler may have frames delivered at a scaled size instead (SetScaledSize).
// - Inputs for signals and adjustments: the Cedar's channel, the Alder's connector (told
//   from the decoder input code), else 0. Adjustments 1 hue, 2 saturation, 3 contrast,
//   4 brightness, as the decoder's 8-bit level: 128 neutral, but hue a signed angle, 0 neutral.
// - A Camera Link camera, where one is attached (a Birch), makes the picture of digital
//   inputs: its frame size is the default size, and the configuration's mode, Bayer mosaic
//   and offsets decide how the board reads its frame (devices/camera_link/link_picture.h).
// - Pipes (video/pipes.h) hold slots too. A destination whose source value is a slot (below
//   16) takes what the pipe there gives out: the picture of the input at the chain's end (of
//   the board's current input for a device source), in colour where a Bayer pipe lies on the
//   way; a region pipe's rectangle of device memory, whatever the input. A slot that holds no
//   pipe gives nothing. A video-output pipe also writes each frame into its display
//   destination, a surface of its own under its output slot that the host releases as any.
#pragma once

#include "bus/host_memory.h"
#include "devices/camera_link/camera.h"
#include "video/frame_log.h"
#include "video/pipes.h"

#include <korvo_wire/surfaces.h>
#include <korvo_wire/video_config.h>

#include <pattern.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <vector>

namespace korvo::emulator {

// Which board the video belongs to and how fast its clock goes.
struct VideoBoard {
    unsigned number;
    uint32_t modelCode;
    uint32_t variant;
    double fps;  // 0: each input's standard rate
};

struct FrameSize {
    uint32_t width, height;
};

struct VideoStats {
    uint64_t frames;
    uint64_t drops;
};

// An all-zero descriptor disconnects a slot.
bool IsEmpty(const wire::DestDescriptor &descriptor);

class Video {
public:
    static constexpr int32_t kRefused = -1;
    static constexpr int32_t kMostSide = 8192;  // of a frame
    static constexpr uint32_t kCurrentInput = 0x80000000;
    static constexpr uint32_t kMaxInputs = 16;

    // `post` sends one event to the host; false when it could not. `milliseconds` is the
    // program's clock.
    using Poster = std::function<bool(uint32_t code, std::span<const uint32_t> words)>;
    Video(const VideoBoard &board, Poster post, std::function<uint32_t()> milliseconds);
    Video(const Video &) = delete;
    Video &operator=(const Video &) = delete;
    ~Video();

    // A program starts (surfaces, inputs and adjustments afresh; signals stay, they are the
    // world's) or stops.
    void Start();
    void Stop();

    void SetCapture(bool on);
    bool Capturing();
    int32_t SetInput(uint32_t channel, uint32_t inputCode, const wire::KvVideoConfig &config);
    void SetAdjustment(uint32_t input, uint32_t code, uint32_t value);
    uint32_t Status();

    // Each answers 0 or kRefused. A target without segments takes no frames.
    int32_t SetSurface(uint32_t slot, uint32_t source, const wire::DestDescriptor &descriptor, HostTarget target);
    int32_t Disconnect(uint32_t slot);
    int32_t SetContainer(uint32_t slot, uint32_t count, uint32_t source, uint32_t mode);
    int32_t SetEntry(uint32_t slot, uint32_t member, const wire::DestDescriptor &descriptor, HostTarget target);
    int32_t SetSourceDest(uint32_t slot, const wire::DestDescriptor &descriptor, std::optional<HostTarget> target);
    int32_t Release(uint32_t surfaceId);
    int32_t UnlockDest(uint32_t slot);

    // A pipe of `code` in `slot`, fed by `source`: an input, another pipe's slot, or `slot`
    // itself (a device source). Answers 0 or kRefused.
    int32_t SetPipe(uint32_t slot, uint32_t source, uint32_t code, PipeWork work);
    // The code of the pipe connected in the slot; empty when none is.
    std::optional<uint32_t> PipeCodeAt(uint32_t slot) const;
    // Keeps the payload for the slot, connected or not; `work`, what the payload comes to for
    // the pipe connected there, replaces that pipe's. Answers 0 or kRefused.
    int32_t SetPipeParams(uint32_t slot, const PipePayload &payload, std::optional<PipeWork> work);
    // The payload last kept for the slot since the program started; empty when none.
    std::optional<PipePayload> PipeParamsAt(uint32_t slot) const;
    // Every slot that holds a pipe or has parameters, in slot order.
    std::vector<PipeView> Pipes() const;
    // Whether a video-output pipe in `pipeSlot` may show its frames under `slot`: nothing else
    // is there.
    bool OutputSlotFree(uint32_t slot, uint32_t pipeSlot) const;

    // The size the board's scaler delivers frames at in place of the input's; empty: the
    // input's own.
    void SetScaledSize(std::optional<FrameSize> size);
    // The current input's picture before any scaling.
    FrameSize InputSize() const;

    // The control interface: an input (the Cedar's channel, the Alder's connector, else 0)
    // loses or regains its signal.
    void SetSignal(uint32_t input, bool present);
    VideoStats Stats() const { return {frames_.load(), drops_.load()}; }
    // When the recent frames were reported, oldest first.
    std::vector<FrameTime> FrameTimes() const { return frameLog_.Recent(); }

    // The camera in front of the board's input: its settings, current whenever asked.
    using CameraSource = std::function<CameraSettings()>;
    void AttachCamera(CameraSource camera);

private:
    struct Channel {
        bool configured = false;
        wire::KvVideoConfig config{};
        uint32_t inputCode = 0;
        uint64_t frames = 0;
    };
    struct Member {
        wire::DestDescriptor descriptor;
        HostTarget target;
        bool held = false;
    };
    struct Surface {
        uint32_t source;
        std::vector<std::optional<Member>> members;  // one for a plain destination
        uint32_t next = 0;
        uint32_t drops = 0;
        std::optional<uint32_t> outputOf = std::nullopt;  // the slot of the video-output pipe it is the display of
    };
    struct Size {
        uint32_t width, height;
        double fps;
    };
    struct Pipe {
        uint32_t code;
        uint32_t source;
        PipeWork work;
        uint64_t frames = 0;  // made by a region pipe
    };
    // Where a destination's frames come from: the input's channel at the end of its chain, or a
    // region pipe; and the mosaic a Bayer pipe on the way turns into colour.
    struct Feed {
        uint32_t channel = 0;
        std::optional<uint32_t> region;  // the region pipe's slot
        std::optional<pattern::Sensor::Sampling> mosaic;
    };

    void Run();
    // A buffer still held when its frame is due goes into `late`, {slot, member}.
    void Tick(uint32_t tick, std::vector<wire::FrameDoneEvent> &done, std::vector<std::pair<uint32_t, uint32_t>> &late);
    // Late buffers released by now take their frame; the others drop it.
    void Finish(uint32_t tick, std::vector<wire::FrameDoneEvent> &done,
                const std::vector<std::pair<uint32_t, uint32_t>> &late);
    void Write(uint32_t slot, uint32_t member, Surface &surface, Member &target, const Feed &feed, uint32_t tick,
               std::vector<wire::FrameDoneEvent> &done);
    // Empty when the chain of pipes from `source` ends at no input (a slot without a pipe, a
    // loop).
    std::optional<Feed> FeedOf(uint32_t source) const;
    // The feed's frame into the layout, at `size` unless the layout has its own; answers the
    // frame's number.
    uint64_t Render(const Feed &feed, const pattern::Layout &layout, std::span<uint8_t> out);
    // The size of the feed's frames before a destination's own.
    FrameSize FrameSizeOf(const Feed &feed) const;
    // The slot holds nothing any more (nor the display of a video-output pipe in it).
    void Vacate(uint32_t slot);
    // The display destination of the video-output pipe in `slot`, afresh, under its output slot.
    void PlaceOutput(uint32_t slot);
    bool Active() const { return running_ && capturing_; }
    bool Held(const std::pair<uint32_t, uint32_t> &due) const;
    uint32_t ChannelCount() const;
    uint32_t ChannelOf(uint32_t source) const;
    uint32_t InputOf(uint32_t channel) const;  // the input a channel shows now
    Size SizeOf(uint32_t channel) const;
    bool Signal(uint32_t channel) const { return !noSignal_.contains(InputOf(channel)); }
    double Rate() const;
    const pattern::Generator &GeneratorFor(const pattern::Layout &layout, const pattern::Adjustments &adjustments,
                                           const pattern::Scene &scene, const pattern::Sensor &sensor);

    const VideoBoard board_;
    Poster post_;
    std::function<uint32_t()> milliseconds_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool running_ = false;
    bool capturing_ = false;
    uint64_t generation_ = 0;  // changes whenever the clock must start over
    std::array<Channel, 4> channels_{};
    uint32_t currentChannel_ = 0;
    std::map<std::pair<uint32_t, uint32_t>, int32_t> adjustments_;  // {input, code}
    std::set<uint32_t> noSignal_;
    CameraSource camera_;  // empty: no camera
    std::optional<FrameSize> scaled_;
    std::array<std::optional<Surface>, wire::kSurfaceSlots> surfaces_;  // destinations
    std::array<std::optional<Pipe>, wire::kSurfaceSlots> pipes_;        // a slot holds either
    std::array<std::optional<PipePayload>, wire::kSurfaceSlots> pipeParams_;
    std::vector<std::unique_ptr<pattern::Generator>> generators_;  // recent pictures, newest last
    std::vector<uint8_t> scratch_;
    std::vector<uint8_t> mosaic_;           // a Bayer pipe's input
    std::vector<pattern::Rgb> demosaiced_;  // and its output
    std::vector<uint8_t> regionLine_;
    std::atomic<uint64_t> frames_{0};
    std::atomic<uint64_t> drops_{0};
    FrameLog frameLog_;
    std::thread thread_;  // last: it runs on everything above
};

}  // namespace korvo::emulator
