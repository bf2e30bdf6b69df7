// A GstBuffer over one locked destination of a ring, without a copy: its memory is the
// destination's, a video meta states the board's plane layout, and releasing the buffer (the
// last reference downstream lets go) gives the destination back to the board with
// kvUnlockDest. The buffer keeps the ring, and so the memory and the board, alive.
#pragma once

#include "destination_ring.h"

#include <gst/gst.h>

#include <memory>

namespace korvo::gst {

GstBuffer *WrapDestination(const std::shared_ptr<DestinationRing> &ring, KvHandle destination);

}  // namespace korvo::gst
