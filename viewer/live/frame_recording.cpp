// Storing copies each frame to the end of the ones before it, under the lock, so that starting a
// new recording on the GUI thread never races a copy into the buffer it empties.
#include "live/frame_recording.h"

#include <cstring>
#include <utility>

namespace korvo::viewer {

using korvo::platform::MutexLock;

FrameRecording::FrameRecording(LocalClock clock)
    // Left uninitialised: the pages are only touched as frames fill them.
    : clock_(std::move(clock)), buffer_(new uint8_t[kBufferBytes]) {}

unsigned FrameRecording::start() {
    MutexLock<korvo::platform::Mutex> hold(lock_);
    frames_.clear();
    used_ = 0;
    taking_ = true;
    return ++number_;
}

void FrameRecording::stop() {
    MutexLock<korvo::platform::Mutex> hold(lock_);
    taking_ = false;
}

FrameRecording::StoreResult FrameRecording::store(const void *data, int width, int height, int bits,
                                                  const KvFrameInfo &record) {
    const int64_t bytesPerPixel = ((bits & 0xFF) + 7) / 8;
    const int64_t bytes = int64_t{width} * height * bytesPerPixel;
    MutexLock<korvo::platform::Mutex> hold(lock_);
    if (!taking_) return {Outcome::NotRecording, 0, number_};
    // The next frame starts where the last one ends, by the last frame's own size, so frames of
    // different depths never overlap. A first frame larger than the whole buffer does not fit
    // either.
    if (width < 0 || height < 0 || bytes > static_cast<int64_t>(kBufferBytes - used_))
        return {Outcome::Full, 0, number_};
    uint8_t *address = buffer_.get() + used_;
    if (bytes > 0) std::memcpy(address, data, static_cast<std::size_t>(bytes));
    used_ += static_cast<std::size_t>(bytes);
    frames_.push_back(FRAMEINFO{width, height, bits, address, clock_(), record});
    return {Outcome::Stored, static_cast<int>(frames_.size()), number_};
}

std::optional<FRAMEINFO> FrameRecording::frame(int index) const {
    MutexLock<korvo::platform::Mutex> hold(lock_);
    if (index < 0 || static_cast<std::size_t>(index) >= frames_.size()) return std::nullopt;
    return frames_[static_cast<std::size_t>(index)];
}

int FrameRecording::count() const {
    MutexLock<korvo::platform::Mutex> hold(lock_);
    return static_cast<int>(frames_.size());
}

}  // namespace korvo::viewer
