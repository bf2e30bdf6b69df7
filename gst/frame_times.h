// Frame times on the pipeline clock. The board stamps each frame with its own clock (100 ns
// units); the first frame ties that clock to the running time at which it reached the
// element, and later frames keep the board's spacing from there, so that the jitter of the
// host's wake-up does not show in the time stamps. Where the board's clock runs ahead of the
// pipeline's, a frame would be stamped after it arrived: the tie is made again at its
// arrival, so the stamps never lie in the future.
#pragma once

#include <gst/gst.h>

#include <cstdint>

namespace korvo::gst {

class FrameTimes {
public:
    // The running time of a frame stamped `boardTime` that arrived at running time `arrival`.
    GstClockTime RunningTime(uint64_t boardTime, GstClockTime arrival);
    // The next frame ties the clocks again (a new stream).
    void Reset() { tied_ = false; }

private:
    // The board time and the running time the two clocks were last tied at. The board counts
    // from 1601, which in nanoseconds would not fit 64 bits: only differences are scaled.
    bool tied_ = false;
    uint64_t tiedBoardTime_ = 0;
    GstClockTime tiedRunningTime_ = 0;
};

}  // namespace korvo::gst
