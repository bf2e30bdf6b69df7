/*
 * Owns the capture side of a ring of destinations. Start builds the ring, and Connect gives each
 * member its own frame memory and a destination over it with OnFrame as the callback. Connect then
 * groups the destinations in a container, connects that to the board's source and switches capture
 * on. OnFrame queues finished frames for the streaming thread, and GiveBack unlocks a destination
 * while the ring is connected. Disconnect acts only once and undoes capture, callbacks, queue and
 * connection; the destructor then deletes the container and the destinations.
 */
#include "destination_ring.h"

namespace korvo::gst {

std::shared_ptr<DestinationRing> DestinationRing::Start(std::shared_ptr<OpenedBoard> board, const RingShape &shape,
                                                        std::string &failure) {
    // The constructor is private, so Start is the only way to get a ring; on failure the
    // half-built ring is released, and its destructor deletes whatever Connect made.
    std::shared_ptr<DestinationRing> ring(new DestinationRing(std::move(board), shape));
    if (!ring->Connect(failure)) return nullptr;
    return ring;
}

DestinationRing::DestinationRing(std::shared_ptr<OpenedBoard> board, const RingShape &shape)
    : board_(std::move(board)), shape_(shape), layout_(LayoutOf(*shape.format, shape.width, shape.height)) {}

bool DestinationRing::Connect(std::string &failure) {
    const auto kind = shape_.deviceMemory ? kvcapture::MemoryKind::Device : kvcapture::MemoryKind::User;
    std::vector<KvHandle> destinations;
    for (int i = 0; i < shape_.count; ++i) {
        Member &member = members_.emplace_back();
        member.memory = std::make_unique<kvcapture::FrameMemory>(kind, layout_.size);
        if (!member.memory->Pixels()) {
            failure = "cannot get the frames' memory";
            return false;
        }
        member.destination = member.memory->CreateDestination(shape_.width, shape_.height, shape_.format->code);
        // The ring itself is every callback's context, so the callbacks must be removed before the
        // ring goes away.
        if (!member.destination || kvSetDestCallback(member.destination, &DestinationRing::OnFrame, this) != 0) {
            failure = "cannot make a " + std::to_string(shape_.width) + "x" + std::to_string(shape_.height) +
                      " destination of format " + gst_video_format_to_string(shape_.format->video);
            return false;
        }
        destinations.push_back(member.destination);
    }
    container_ = kvCreateSurfaceContainer(destinations.data(), int(destinations.size()));
    connection_ = container_ ? kvCreateSurfaceConnection(board_->Source(), container_) : 0;
    if (!connection_) {
        failure = "cannot connect " + std::to_string(shape_.count) + " destinations to the input";
        return false;
    }
    connected_ = true;
    // Capture is the board's, not this element's: when another process already captures,
    // stopping at the end would stop its frames too.
    uint32_t alreadyCapturing = 0;
    // A status the board cannot report counts as not capturing.
    if (kvGetCaptureStatus(board_->Device(), &alreadyCapturing) != 0) alreadyCapturing = 0;
    if (kvCapture(board_->Device(), 1) != 0) {
        failure = "the board does not start capturing";
        return false;
    }
    // Set only after capture has started, so a failed start leaves the board's capture alone at
    // the end.
    stopCaptureAtEnd_ = !alreadyCapturing;
    return true;
}

int32_t DestinationRing::OnFrame(void *context, const KvFrameInfo *info) {
    auto *ring = static_cast<DestinationRing *>(context);
    // The two time words become one count: high 1 and low 5 give 0x100000005.
    const ReadyFrame frame{info->destHandle, uint64_t(info->timeHigh) << 32 | info->timeLow, info->eventWord5,
                           info->eventWord6};
    // Kept until its GstBuffer is released; a ring that is closing lets it go at once.
    return ring->frames_.Put(frame) ? 1 : 0;
}

uint8_t *DestinationRing::Pixels(KvHandle destination) const {
    for (const Member &member : members_)
        if (member.destination == destination) return member.memory->Pixels();
    return nullptr;
}

void DestinationRing::GiveBack(KvHandle destination) {
    // After Disconnect, a released buffer no longer unlocks its destination.
    if (connected_.load(std::memory_order_acquire)) kvUnlockDest(board_->Device(), destination);
}

void DestinationRing::Disconnect() {
    // The exchange lets only the first caller tear down, whether that is a direct Disconnect or
    // the destructor.
    if (!connected_.exchange(false)) return;
    if (stopCaptureAtEnd_) kvCapture(board_->Device(), 0);
    stopCaptureAtEnd_ = false;
    for (const Member &member : members_) kvSetDestCallback(member.destination, nullptr, nullptr);
    frames_.Close();
    kvDeleteSurfaceConnection(connection_);
    connection_ = 0;
}

DestinationRing::~DestinationRing() {
    Disconnect();
    if (connection_) kvDeleteSurfaceConnection(connection_);
    if (container_) kvDeleteDest(container_);
    for (const Member &member : members_)
        if (member.destination) {
            kvSetDestCallback(member.destination, nullptr, nullptr);
            kvDeleteDest(member.destination);
        }
}

}  // namespace korvo::gst
