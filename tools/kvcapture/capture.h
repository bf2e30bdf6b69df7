// Frames from one input of one board into one destination: the board open, the input
// selected, the destination connected and its callback installed while this lives.
#pragma once

#include "boards.h"
#include "frame_memory.h"
#include "inputs.h"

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
};

class Capture {
public:
    // Says on standard error what failed; then !IsReady().
    explicit Capture(const CaptureRequest &request);
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;
    // Stops the board's capture when Start started it, and waits for a callback that is running.
    ~Capture();

    bool IsReady() const { return connection_ != 0; }
    // The open board, for what else a command does with it (its trigger lines).
    KvHandle Device() const { return board_.Handle(); }
    // The destination's memory, which holds the frame while its callback runs.
    const FrameMemory &Memory() const { return *memory_; }

    bool Start();
    void Stop();

private:
    OpenBoard board_;
    std::unique_ptr<FrameMemory> memory_;
    KvHandle destination_ = 0;
    KvHandle connection_ = 0;
    bool stopAtEnd_ = false;  // this process started the board's capture
};

}  // namespace kvcapture
