/*
 * Owns the memory frames land in, device memory allocated and locked through the library or a
 * page-aligned buffer of this process, and wraps it in a destination on request; the destructor
 * releases whichever kind was taken.
 */
#include "frame_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kvcapture {
namespace {

constexpr size_t kPage = 4096;

}  // namespace

FrameMemory::FrameMemory(MemoryKind kind, size_t bytes) : kind_(kind), bytes_(bytes) {
    if (kind == MemoryKind::Device) {
        // The allocator takes a 32-bit size, so a larger request is refused as a failure.
        deviceMemory_ = bytes <= UINT32_MAX ? kvAllocateDeviceMemory(0, uint32_t(bytes)) : 0;
        if (deviceMemory_) pixels_ = static_cast<uint8_t *>(kvLockDeviceMemory(deviceMemory_));
    } else {
        // Whole pages, touched now, so the board's first frame does not pay for them.
        pixels_ = static_cast<uint8_t *>(std::aligned_alloc(kPage, (bytes + kPage - 1) / kPage * kPage));
        if (pixels_) std::memset(pixels_, 0, bytes);
    }
    if (!pixels_)
        std::fprintf(stderr, "kvcapture: cannot get %zu bytes of %s memory\n", bytes,
                     kind == MemoryKind::Device ? "device" : "frame");
}

FrameMemory::~FrameMemory() {
    if (kind_ == MemoryKind::User) {
        std::free(pixels_);
    } else if (deviceMemory_) {
        // Unlocked only when the lock gave pixels, then freed.
        if (pixels_) kvUnlockDeviceMemory(deviceMemory_);
        kvFreeDeviceMemory(deviceMemory_);
    }
}

KvHandle FrameMemory::CreateDestination(int width, int height, int formatCode) const {
    if (kind_ == MemoryKind::Device) return kvCreateDestFromDeviceMemory(deviceMemory_, width, height, formatCode);
    return kvCreateDestFromBufferEx(pixels_, int(bytes_), width, height, formatCode);
}

}  // namespace kvcapture
