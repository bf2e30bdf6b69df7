// Counting happens before forwarding so that a frame the consumer takes long over is already
// in the rate.
#include "app/frame_meter.h"

namespace korvo::viewer {

int CFrameMeter::frame(const void *data, int width, int height, int bits, const KvFrameInfo &info) {
    counts_.count(info);
    return next_.frame(data, width, height, bits, info);
}

}  // namespace korvo::viewer
