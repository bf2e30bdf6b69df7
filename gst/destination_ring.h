// The destinations korvosrc captures into: `count` frames' memory (the process's own or
// device memory), a destination over each, a container the board fills in turn and its
// connection to the board's input. The destination callback keeps every frame (result 1)
// and queues it for the streaming thread; a frame goes back to the board when its GstBuffer
// is released. Shared with every GstBuffer over it, so that its memory stays while
// downstream holds a frame, also after the element has stopped.
#pragma once

#include "destination_formats.h"
#include "frame_memory.h"
#include "frame_queue.h"
#include "opened_board.h"

#include <korvo/korvo.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvo::gst {

struct RingShape {
    const DestinationFormat *format = nullptr;
    int width = 0;
    int height = 0;
    int count = 0;
    bool deviceMemory = false;
};

class DestinationRing {
public:
    // Connected and capturing; nothing, with `failure` saying why, when the board refuses.
    static std::shared_ptr<DestinationRing> Start(std::shared_ptr<OpenedBoard> board, const RingShape &shape,
                                                  std::string &failure);
    DestinationRing(const DestinationRing &) = delete;
    DestinationRing &operator=(const DestinationRing &) = delete;
    ~DestinationRing();

    FrameQueue &Frames() { return frames_; }
    const OpenedBoard &Board() const { return *board_; }
    const RingShape &Shape() const { return shape_; }
    const FrameLayout &Layout() const { return layout_; }
    // The memory a destination of this ring writes into.
    uint8_t *Pixels(KvHandle destination) const;

    // The board may write the destination again (nothing once disconnected).
    void GiveBack(KvHandle destination);
    // No frame comes from now on: the board's capture stopped if this started it, the
    // callbacks removed (waiting for one that runs), the container disconnected. Frames that
    // downstream holds stay valid until released.
    void Disconnect();

private:
    DestinationRing(std::shared_ptr<OpenedBoard> board, const RingShape &shape);
    bool Connect(std::string &failure);
    static int32_t OnFrame(void *context, const KvFrameInfo *info);

    struct Member {
        std::unique_ptr<kvcapture::FrameMemory> memory;
        KvHandle destination = 0;
    };

    const std::shared_ptr<OpenedBoard> board_;
    const RingShape shape_;
    const FrameLayout layout_;
    std::vector<Member> members_;
    KvHandle container_ = 0;
    KvHandle connection_ = 0;
    bool stopCaptureAtEnd_ = false;  // this ring started the board's capture
    std::atomic<bool> connected_{false};
    FrameQueue frames_;
};

}  // namespace korvo::gst
