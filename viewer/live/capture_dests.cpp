// Destinations in device memory and the forwarding of their frames. The callback runs on the
// library's thread for every frame of any of the five destinations; it never waits more than
// 10 ms for the GUI thread, and it makes at most one copy (the quad composition) before
// handing the target a pointer.
#include "live/capture_dests.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace korvo::viewer {
namespace {

// A frame that cannot be forwarded within this is dropped: the board's next one follows.
constexpr std::chrono::milliseconds kCallbackLockLimit{10};
constexpr int kBytesPerPixel = 4;  // the composed picture's pixels, as the viewer's destinations deliver

}  // namespace

CCaptureDests::CCaptureDests() : composition_(std::make_unique_for_overwrite<uint8_t[]>(kCompositionBytes)) {}

// A frame already on its way when capture stopped may still be in the callback: the library
// keeps a destination alive while it hands it a frame, whatever its handle. Taking the
// callbacks away first waits for such a frame (the library swaps a callback under the lock its
// frames are handed under), so none reaches the memory or the composition freed below. Then
// the destinations go before the memory under them, the connections before the quarters.
CCaptureDests::~CCaptureDests() {
    if (mainDest_ != 0) kvSetDestCallback(mainDest_, nullptr, nullptr);
    for (KvHandle quarter : quarterDests_) {
        if (quarter != 0) kvSetDestCallback(quarter, nullptr, nullptr);
    }
    if (mainDest_ != 0) kvDeleteDest(mainDest_);
    releaseQuadConnections();
    for (int i = 0; i < kQuarters; ++i) {
        if (quarterDests_[i] != 0) kvDeleteDest(quarterDests_[i]);
        release(quarterMemory_[i]);
    }
    release(mainMemory_);
}

int CCaptureDests::setup(int width, int height, int format) {
    const int quarterHeight = std::min(height / 2, kQuarterMaxHeight);
    int formatBefore;
    {
        TimedMutexLock lock(mutex_);
        formatBefore = shape_.format;
    }
    if (mainDest_ != 0 && format == formatBefore) {
        for (int i = 0; i < kQuarters; ++i) {
            if (kvSetDestParams(quarterDests_[i], 0, 0, kQuarterWidth, quarterHeight) < 0) return -1;
        }
        if (kvSetDestParams(mainDest_, 0, 0, -1, -1) < 0) return -1;
    } else {
        if (!acquireMainMemory(size_t(std::max(width, 1)) * size_t(std::max(height, 1)) * kBytesPerPixel)) return -1;
        if (createQuarters(quarterHeight, format) != 0 || replaceMainDestination(format) != 0) return -1;
    }
    TimedMutexLock lock(mutex_);
    shape_ = {width, height, format};
    return 0;
}

bool CCaptureDests::acquire(DeviceMemory &memory, uint32_t bytes) {
    if (memory.handle == 0) memory = {kvAllocateDeviceMemory(0, bytes), nullptr, bytes};
    return lock(memory);
}

bool CCaptureDests::lock(DeviceMemory &memory) {
    if (memory.handle != 0 && memory.address == nullptr) memory.address = kvLockDeviceMemory(memory.handle);
    return memory.address != nullptr;
}

// An allocation never spans two of the driver's memory blocks, and a machine's blocks may be
// smaller than 14 MiB (the emulated one's are 4 MiB): the main memory is then the largest
// half of it a block holds, as long as that holds a frame of the setup.
bool CCaptureDests::acquireMainMemory(size_t frameBytes) {
    for (uint32_t bytes = kMainMemoryBytes; mainMemory_.handle == 0 && bytes >= frameBytes; bytes /= 2)
        mainMemory_ = {kvAllocateDeviceMemory(0, bytes), nullptr, bytes};
    return lock(mainMemory_);
}

void CCaptureDests::release(DeviceMemory &memory) {
    if (memory.handle == 0) return;
    kvUnlockDeviceMemory(memory.handle);
    kvFreeDeviceMemory(memory.handle);
    memory = {};
}

// Quarters are made once: a later format change keeps them as they are.
int CCaptureDests::createQuarters(int quarterHeight, int format) {
    for (int i = 0; i < kQuarters; ++i) {
        if (quarterMemory_[i].handle != 0) continue;
        if (!acquire(quarterMemory_[i], kQuarterMemoryBytes)) return -1;
        {
            TimedMutexLock lock(mutex_);
            quarterPixels_[i] = static_cast<const uint8_t *>(quarterMemory_[i].address);
        }
        const KvHandle quarter =
            kvCreateDestFromDeviceMemory(quarterMemory_[i].handle, kQuarterWidth, quarterHeight, format);
        if (quarter == 0) return -1;
        quarterDests_[i] = quarter;
        if (kvSetDestCallback(quarter, destinationCallback, this) != 0) return -1;
    }
    return 0;
}

int CCaptureDests::replaceMainDestination(int format) {
    {
        TimedMutexLock lock(mutex_);
        mainPixels_ = mainMemory_.address;
    }
    if (mainDest_ != 0) kvDeleteDest(mainDest_.exchange(0));
    // Over the locked memory with its length, not kvCreateDestFromDeviceMemory's length 0: a
    // destination that takes the source's size has no extent of its own, and the library
    // lends the board only memory of a known length.
    const KvHandle main = kvCreateDestFromBufferEx(mainMemory_.address, int(mainMemory_.bytes), -1, -1, format);
    if (main == 0) return -1;
    mainDest_ = main;
    return kvSetDestCallback(main, destinationCallback, this) == 0 ? 0 : -1;
}

void CCaptureDests::setTarget(CDestCallback *target) {
    TimedMutexLock lock(mutex_);
    target_ = target;
}

void CCaptureDests::setGate(int mode, int limit) {
    gateMode_ = mode;
    gateLimit_ = limit;
    gateCounter_ = 0;
}

void CCaptureDests::setTriggerState(int state) { triggerState_ = state; }

void CCaptureDests::connectQuad(const std::array<KvHandle, kQuarters> &sources) {
    for (int i = 0; i < kQuarters; ++i) {
        if (quadConnections_[i] != 0) kvDeleteSurfaceConnection(quadConnections_[i]);
        quadConnections_[i] = kvCreateSurfaceConnection(sources[i], quarterDests_[i]);
    }
}

void CCaptureDests::releaseQuadConnections() {
    for (KvHandle &connection : quadConnections_) {
        if (connection != 0) kvDeleteSurfaceConnection(connection);
        connection = 0;
    }
}

int CCaptureDests::setDestinationSize(int width, int height) {
    if (width < 0 || height < 0) return -1;
    const int roundedWidth = width & ~3;
    const int result = kvSetDestParams(mainDest_, 0, 0, roundedWidth, height);
    TimedMutexLock lock(mutex_);
    shape_.width = roundedWidth;
    shape_.height = height;
    return result;
}

int32_t CCaptureDests::destinationCallback(void *context, const KvFrameInfo *info) {
    auto *self = static_cast<CCaptureDests *>(context);
    if (info == nullptr || !self->mutex_.tryLockFor(kCallbackLockLimit)) return 0;
    self->forward(*info);
    self->mutex_.unlock();
    return 0;
}

void CCaptureDests::forward(const KvFrameInfo &info) {
    if (info.destHandle == mainDest_) {
        if (passesGate() && target_ != nullptr)
            target_->frame(mainPixels_, int(info.width), int(info.height), shape_.format, info);
        return;
    }
    // A frame of no quarter of ours (a destination replaced meanwhile) counts as quarter 0.
    int quarter = 0;
    for (int i = 0; i < kQuarters; ++i) {
        if (quarterDests_[i] == info.destHandle) quarter = i;
    }
    if (compose(quarter) && target_ != nullptr)
        target_->frame(composition_.get(), shape_.width, shape_.height, shape_.format, info);
}

// The counter goes up only here, under the mutex; the GUI thread's reset and the trigger
// callback's level are single atomic stores that may land between two frames.
bool CCaptureDests::passesGate() {
    const int limit = gateLimit_;
    if (limit == kNoLimit) return true;
    const bool passes = gateCounter_ < limit;
    if ((triggerState_ & 1) == gateMode_) ++gateCounter_;
    return passes;
}

// Quarters 0 to 3 fill the top left, top right, bottom left and bottom right of the picture.
// The copy stays inside the quarter's memory (rows of 360 pixels, at most 288 of them) and
// inside the composition buffer whatever size the destinations were set up for.
bool CCaptureDests::compose(int quarter) {
    const size_t width = size_t(std::max(shape_.width, 0)), height = size_t(std::max(shape_.height, 0));
    if (width * height * kBytesPerPixel > kCompositionBytes || quarterPixels_[quarter] == nullptr) return false;
    const size_t rows = std::min(height / 2, size_t(kQuarterMaxHeight));
    const size_t rowBytes = std::min(width / 2, size_t(kQuarterWidth)) * kBytesPerPixel;
    const size_t sourceStride = size_t(kQuarterWidth) * kBytesPerPixel;
    const size_t pictureStride = width * kBytesPerPixel;
    const size_t firstRow = (height / 2) * size_t(quarter / 2);
    const size_t column = (width / 2) * size_t(quarter % 2) * kBytesPerPixel;
    for (size_t r = 0; r < rows; ++r) {
        std::memcpy(composition_.get() + (firstRow + r) * pictureStride + column,
                    quarterPixels_[quarter] + r * sourceStride, rowBytes);
    }
    return true;
}

}  // namespace korvo::viewer
