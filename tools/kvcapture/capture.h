// Frames from one input of one board into one destination, or from several channels of a
// board at once into one destination each: the board open, the input selected on each
// channel, the destinations connected and their callbacks installed while this lives.
#pragma once

#include "boards.h"
#include "frame_memory.h"
#include "inputs.h"
#include "inserted_pipe.h"

#include <korvo/korvo.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace kvcapture {

// The options of every capturing command: the board, the input, the frame count and the
// picture size, followed by `own`.
std::vector<OptionSpec> CaptureOptions(std::initializer_list<OptionSpec> own);

struct CaptureRequest {
    BoardChoice board;
    InputChoice input;
    int formatCode = KV_FORMAT_MONO8;
    int width = 0;
    int height = 0;
    MemoryKind memory = MemoryKind::User;
    // Runs on the board's service thread for every frame.
    KvDestCallback callback = nullptr;
    void *context = nullptr;
    // A pipe between each input and its destination; the format and size are then the
    // pipe's input, and the destinations are what the pipe delivers (ShapeBehind).
    const PipeChoice *pipe = nullptr;
};

// One channel's destination, and the callback that gets its frames.
struct ChannelReceiver {
    int channel;
    KvDestCallback callback;
    void *context;
};

class Capture {
public:
    // Says on standard error what failed; then !IsReady(). The request's channel, callback
    // and context are the one destination's.
    explicit Capture(const CaptureRequest &request);
    // A destination per receiver, each on its channel, all of the request's size, format
    // and memory kind.
    Capture(const CaptureRequest &request, const std::vector<ChannelReceiver> &receivers);
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;
    // Stops the board's capture when Start started it, and waits for a callback that is running.
    ~Capture();

    bool IsReady() const { return ready_; }
    // The open board, for what else a command does with it (its trigger lines).
    KvHandle Device() const { return board_.Handle(); }
    // The first destination's memory, which holds the frame while its callback runs.
    const FrameMemory &Memory() const { return *connected_.front().memory; }

    bool Start();
    void Stop();

private:
    struct Connected {
        std::unique_ptr<InsertedPipe> pipe;
        std::unique_ptr<FrameMemory> memory;
        KvHandle destination = 0;
        KvHandle connection = 0;
    };
    bool Connect(const CaptureRequest &request, const ChannelReceiver &receiver);

    OpenBoard board_;
    std::vector<Connected> connected_;
    bool ready_ = false;
    bool stopAtEnd_ = false;  // this process started the board's capture
};

}  // namespace kvcapture
