// A frame consumer for the tests: keeps the newest frames it is handed (pixels, size, bits and
// the library's record), counts all, and lets the test wait, with a deadline, for one that
// satisfies it.
#pragma once

#include "live/dest_callback.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace korvo::viewer::test {

struct RecordedFrame {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0, bits = 0;
    KvFrameInfo info{};
};

class FrameRecorder : public CDestCallback {
public:
    int frame(const void *data, int width, int height, int bits, const KvFrameInfo &info) override {
        RecordedFrame recorded{{}, width, height, bits, info};
        if (copyPixels) {
            const size_t bytes = size_t(width) * size_t(height) * size_t(((bits & 0xFF) + 7) / 8);
            recorded.pixels.resize(bytes);
            std::memcpy(recorded.pixels.data(), data, bytes);
        }
        std::lock_guard lock(mutex_);
        frames_.push_back(std::move(recorded));
        if (frames_.size() > kKept) frames_.pop_front();
        ++count_;
        arrived_.notify_all();
        return 0;
    }

    // Whether a frame satisfying `wanted` arrived (or arrives within ten seconds).
    bool waitFor(const std::function<bool(const RecordedFrame &)> &wanted) {
        std::unique_lock lock(mutex_);
        uint64_t seen = count_ - frames_.size();  // frames before the kept ones are gone
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            for (seen = std::max(seen, count_ - frames_.size()); seen < count_; ++seen) {
                if (wanted(frames_[frames_.size() - (count_ - seen)])) return true;
            }
            if (arrived_.wait_until(lock, deadline) == std::cv_status::timeout && seen == count_) return false;
        }
    }

    // The newest frames, oldest first.
    std::vector<RecordedFrame> frames() {
        std::lock_guard lock(mutex_);
        return {frames_.begin(), frames_.end()};
    }

    uint64_t count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

    bool copyPixels = true;

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    static constexpr size_t kKept = 16;
    std::deque<RecordedFrame> frames_;
    uint64_t count_ = 0;
};

}  // namespace korvo::viewer::test
