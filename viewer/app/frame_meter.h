// Counts the frames on their way to a consumer, for the status bar: the count and the
// board's drops as the latest frame reports them. It sits in front of a CDestCallback on the
// library's thread, so it only bumps lock-free counters and forwards; the status bar reads
// them on the GUI thread whenever it likes.
#pragma once

#include "live/dest_callback.h"

#include <atomic>
#include <cstdint>

namespace korvo::viewer {

// What the meters of one view have counted so far.
class FrameCounts {
public:
    uint64_t frames() const { return frames_.load(std::memory_order_relaxed); }
    // Frames the board could not deliver to the destination since it was connected.
    uint32_t drops() const { return drops_.load(std::memory_order_relaxed); }

    void count(const KvFrameInfo &info) {
        frames_.fetch_add(1, std::memory_order_relaxed);
        drops_.store(info.eventWord6, std::memory_order_relaxed);
    }

private:
    std::atomic<uint64_t> frames_ = 0;
    std::atomic<uint32_t> drops_ = 0;
};

class CFrameMeter : public CDestCallback {
public:
    CFrameMeter(FrameCounts &counts, CDestCallback &next) : counts_(counts), next_(next) {}

    int frame(const void *data, int width, int height, int bits, const KvFrameInfo &info) override;

private:
    FrameCounts &counts_;
    CDestCallback &next_;
};

}  // namespace korvo::viewer
