#include "destination_buffer.h"

#include "korvo_base/sanitizer_hand_over.h"

#include <gst/video/video.h>

namespace korvo::gst {
namespace {

// What a buffer's release needs: its ring, held for as long as the buffer lives. Made on the
// streaming thread and read on whichever thread lets the buffer go, after GStreamer's own
// (unwatched) locks.
struct Lease {
    std::shared_ptr<DestinationRing> ring;
    KvHandle destination;
};

void GiveBack(gpointer data) {
    auto *lease = static_cast<Lease *>(data);
    base::AcquireAfterHandOver(lease);
    lease->ring->GiveBack(lease->destination);
    delete lease;
}

}  // namespace

GstBuffer *WrapDestination(const std::shared_ptr<DestinationRing> &ring, KvHandle destination) {
    uint8_t *pixels = ring->Pixels(destination);
    if (!pixels) return nullptr;
    const FrameLayout &layout = ring->Layout();
    // Not read-only: the board leaves a destination alone until it is given back, so a
    // filter downstream may work on the frame in place.
    auto *lease = new Lease{ring, destination};
    base::ReleaseForHandOver(lease);
    GstBuffer *buffer =
        gst_buffer_new_wrapped_full(GstMemoryFlags(0), pixels, layout.size, 0, layout.size, lease, &GiveBack);
    const RingShape &shape = ring->Shape();
    gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, shape.format->video, guint(shape.width),
                                   guint(shape.height), guint(layout.planes), const_cast<gsize *>(layout.offset),
                                   const_cast<gint *>(layout.stride));
    return buffer;
}

}  // namespace korvo::gst
