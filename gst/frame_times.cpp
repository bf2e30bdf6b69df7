#include "frame_times.h"

namespace korvo::gst {
namespace {

constexpr GstClockTimeDiff kNanosecondsPerBoardUnit = 100;

}  // namespace

GstClockTime FrameTimes::RunningTime(uint64_t boardTime, GstClockTime arrival) {
    const GstClockTimeDiff board = GstClockTimeDiff(boardTime) * kNanosecondsPerBoardUnit;
    if (!tied_ || board + offset_ > GstClockTimeDiff(arrival)) {
        offset_ = GstClockTimeDiff(arrival) - board;
        tied_ = true;
    }
    const GstClockTimeDiff time = board + offset_;
    return time < 0 ? 0 : GstClockTime(time);
}

}  // namespace korvo::gst
