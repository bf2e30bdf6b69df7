// What the multi-buffer window records: frames packed back to back in one 128 MiB buffer that is
// allocated once, and their FRAMEINFO in arrival order.
//
// Frames are stored on the library's callback thread while the GUI thread starts recordings and
// reads frames back, so the list, the fill level and whether frames are taken are guarded by one
// lock. The pixels of a stored frame are not written again until the next recording starts, and
// that happens on the GUI thread, the only thread that reads them back: reading them needs no
// lock.
#pragma once

#include "live/frame_info.h"
#include "live/local_time.h"
#include "platform/mutex.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

namespace korvo::viewer {

class FrameRecording {
public:
    static constexpr std::size_t kBufferBytes = 0x8000000;

    enum class Outcome {
        NotRecording,  // no recording is running: the frame is dropped
        Full,          // the frame does not fit in what is left: nothing is stored
        Stored,
    };
    struct StoreResult {
        Outcome outcome;
        int count;           // frames stored once this one is (Stored only)
        unsigned recording;  // the number start() gave the recording it went into (Stored only)
    };

    // Frames are stamped with `clock`'s time of arrival.
    explicit FrameRecording(LocalClock clock);
    FrameRecording(const FrameRecording &) = delete;
    FrameRecording &operator=(const FrameRecording &) = delete;

    // Forgets every stored frame and takes frames from now on. Returns the new recording's
    // number, which tells the frames of one recording from those of the one before.
    unsigned start();
    // Takes no more frames; those stored stay readable.
    void stop();

    // Library thread. Copies `width` x `height` pixels of `bits` bits (low 8 bits) right after the
    // last stored frame.
    StoreResult store(const void *data, int width, int height, int bits, const KvFrameInfo &record);

    // The frame stored `index`-th (0 the oldest), if there is one.
    std::optional<FRAMEINFO> frame(int index) const;
    int count() const;

private:
    const LocalClock clock_;
    // Written only under the lock, by store; each frame's bytes stay put until the next start.
    const std::unique_ptr<uint8_t[]> buffer_;

    mutable korvo::platform::Mutex lock_;
    // A deque grows in blocks and never moves what it holds: no allocation per frame.
    std::deque<FRAMEINFO> frames_ GUARDED_BY(lock_);
    std::size_t used_ GUARDED_BY(lock_) = 0;  // bytes up to the end of the last stored frame
    bool taking_ GUARDED_BY(lock_) = false;
    unsigned number_ GUARDED_BY(lock_) = 0;
};

}  // namespace korvo::viewer
