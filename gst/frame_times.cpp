/*
 * Maps board frame times to running time through one tie point, which moves whenever a frame would
 * be stamped after it arrived.
 */
#include "frame_times.h"

namespace korvo::gst {
namespace {

constexpr GstClockTimeDiff kNanosecondsPerBoardUnit = 100;

}  // namespace

GstClockTime FrameTimes::RunningTime(uint64_t boardTime, GstClockTime arrival) {
    if (!tied_) {
        tiedBoardTime_ = boardTime;
        tiedRunningTime_ = arrival;
        tied_ = true;
    }
    const auto sinceTie = GstClockTimeDiff(boardTime - tiedBoardTime_) * kNanosecondsPerBoardUnit;
    const GstClockTimeDiff time = GstClockTimeDiff(tiedRunningTime_) + sinceTie;
    // E.g. tied at 1,000,000 ns, 50 units later gives 1,005,000 ns; had it arrived at 1,004,000,
    // it ties again there.
    if (time > GstClockTimeDiff(arrival)) {
        tiedBoardTime_ = boardTime;
        tiedRunningTime_ = arrival;
        return arrival;
    }
    return time < 0 ? 0 : GstClockTime(time);
}

}  // namespace korvo::gst
