// A pipe of `stream --pipe` on an open board, with the input connected to it, for as long as
// the object lives; and what the destinations behind it are. A board pipe is fed by the
// input; the region pipe is a device source that copies its rectangle out of a picture the
// input fills in device memory; the JPEG pipe comes from the codec plug-in.
#pragma once

#include "frame_memory.h"
#include "pipe_choice.h"

#include <korvo/korvo.h>

#include <memory>

namespace kvcapture {

// The frames the board writes into the pipe (or, for the region pipe, into its picture).
struct PipeInput {
    int format;
    int width;
    int height;
    MemoryKind memory;
};

// The destinations behind a pipe: their format, their size and the bytes of their memory.
struct DestinationShape {
    int format;
    int width;
    int height;
    size_t bytes;
};
DestinationShape ShapeBehind(const PipeChoice &choice, const PipeInput &input);

class InsertedPipe {
public:
    // Says on standard error what failed; then !Output().
    InsertedPipe(KvHandle device, KvHandle source, const PipeChoice &choice, const PipeInput &input);
    InsertedPipe(const InsertedPipe &) = delete;
    InsertedPipe &operator=(const InsertedPipe &) = delete;
    ~InsertedPipe();

    // What destinations are connected to, or 0.
    KvHandle Output() const { return ready_ ? pipe_ : 0; }

private:
    bool InsertBoardPipe(KvHandle device, KvHandle source, const PipeChoice &choice, const PipeInput &input);
    bool InsertRegionPipe(KvHandle device, KvHandle source, const PipeChoice &choice, const PipeInput &input);

    KvHandle pipe_ = 0;
    bool deviceSource_ = false;
    KvHandle connection_ = 0;               // the input to the pipe, or to the region pipe's picture
    std::unique_ptr<FrameMemory> picture_;  // the region pipe's
    KvHandle pictureDestination_ = 0;
    bool ready_ = false;
};

}  // namespace kvcapture
