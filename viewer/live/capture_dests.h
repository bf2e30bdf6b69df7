// The view's capture destinations: one main destination for a single source and four quarter
// destinations for a Cedar's quad view, all in device memory allocated once per view, and the
// destination callback that forwards each completed frame to one target (the display object
// or the multi-buffer recorder). Quarter frames are composed into one picture first; main
// frames pass a gate that Triggered Capture closes after the first frame at the trigger level.
#pragma once

#include "live/dest_callback.h"
#include "live/timed_mutex.h"

#include <korvo/korvo.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace korvo::viewer {

class CCaptureDests {
public:
    static constexpr uint32_t kMainMemoryBytes = 0xE00000;  // 14 MiB, where the machine has it
    static constexpr int kQuarters = 4;
    static constexpr int kQuarterWidth = 360;
    static constexpr int kQuarterMaxHeight = 288;
    static constexpr uint32_t kQuarterMemoryBytes = kQuarterWidth * kQuarterMaxHeight * 4;
    static constexpr size_t kCompositionBytes = 0x200000;  // 2 MiB
    // The gate's limit that lets every frame through.
    static constexpr int kNoLimit = -1;

    CCaptureDests();
    ~CCaptureDests();
    CCaptureDests(const CCaptureDests &) = delete;
    CCaptureDests &operator=(const CCaptureDests &) = delete;

    // Destinations for frames of width x height in `format` (bits per pixel, 32 in the viewer).
    // The device memory is allocated by the first call and kept; a later call with the same
    // format only changes the destinations' parameters. 0, or -1 when a step failed (what was
    // made stays).
    int setup(int width, int height, int format);
    // Where frames go from now on (null: nowhere). Waits for a frame being forwarded.
    void setTarget(CDestCallback *target) EXCLUDES(mutex_);
    // Main frames pass while fewer than `limit` frames arrived with (trigger state & 1) ==
    // `mode`; kNoLimit passes all. Restarts the count.
    void setGate(int mode, int limit);
    // The level of trigger line 0 as the trigger callback last saw it (0 or 1).
    void setTriggerState(int state);
    // Connects Cedar source i to quarter destination i, replacing any earlier connection.
    void connectQuad(const std::array<KvHandle, kQuarters> &sources);
    void releaseQuadConnections();
    // Birch boards: the main destination's size, the width rounded down to a multiple of 4.
    // -1 for a negative size, else the library's answer.
    int setDestinationSize(int width, int height) EXCLUDES(mutex_);
    KvHandle mainDestination() const { return mainDest_; }

    // The library's callback for all five destinations, on its callback thread; `context` is
    // the CCaptureDests. Always 0: the buffer goes back to the board at once.
    static int32_t destinationCallback(void *context, const KvFrameInfo *info);

private:
    struct DeviceMemory {
        KvHandle handle = 0;
        void *address = nullptr;
        uint32_t bytes = 0;
    };
    // The picture the destinations were last set up for.
    struct Shape {
        int width = 0, height = 0, format = 0;
    };

    // Device memory of `bytes`, allocated and locked once; false when a step failed.
    static bool acquire(DeviceMemory &memory, uint32_t bytes);
    static bool lock(DeviceMemory &memory);
    bool acquireMainMemory(size_t frameBytes);
    static void release(DeviceMemory &memory);
    int createQuarters(int quarterHeight, int format);
    int replaceMainDestination(int format);
    void forward(const KvFrameInfo &info) REQUIRES(mutex_);
    bool passesGate();
    // Copies quarter `quarter` into its place of the composed picture; false when the picture
    // does not fit the composition buffer.
    bool compose(int quarter) REQUIRES(mutex_);

    // Touched on the GUI thread only.
    DeviceMemory mainMemory_;
    std::array<DeviceMemory, kQuarters> quarterMemory_;
    std::array<KvHandle, kQuarters> quadConnections_{};

    // Written on the GUI thread, compared against each frame's destination on the callback's.
    std::atomic<KvHandle> mainDest_{0};
    std::array<std::atomic<KvHandle>, kQuarters> quarterDests_{};

    std::atomic<int> gateMode_{0};
    std::atomic<int> gateLimit_{kNoLimit};
    std::atomic<int> gateCounter_{0};
    std::atomic<int> triggerState_{-1};

    // Serialises forwarding against changes of what it forwards to and from. The callback tries
    // it for 10 ms only and drops the frame otherwise.
    TimedMutex mutex_;
    CDestCallback *target_ GUARDED_BY(mutex_) = nullptr;
    Shape shape_ GUARDED_BY(mutex_);
    void *mainPixels_ GUARDED_BY(mutex_) = nullptr;
    std::array<const uint8_t *, kQuarters> quarterPixels_ GUARDED_BY(mutex_){};
    std::unique_ptr<uint8_t[]> composition_ GUARDED_BY(mutex_);
};

}  // namespace korvo::viewer
