// The memory a destination's frames land in: a buffer of this process, or device memory
// that the library hands out.
#pragma once

#include <korvo/korvo.h>

#include <cstddef>
#include <cstdint>

namespace kvcapture {

enum class MemoryKind { User, Device };

class FrameMemory {
public:
    // Says why on standard error when the memory cannot be had; then !Pixels().
    FrameMemory(MemoryKind kind, size_t bytes);
    FrameMemory(const FrameMemory &) = delete;
    FrameMemory &operator=(const FrameMemory &) = delete;
    ~FrameMemory();

    uint8_t *Pixels() const { return pixels_; }
    // The device memory's handle; 0 for a buffer of this process.
    KvHandle DeviceHandle() const { return deviceMemory_; }
    // A destination over this memory, or 0.
    KvHandle CreateDestination(int width, int height, int formatCode) const;

private:
    MemoryKind kind_;
    size_t bytes_;
    uint8_t *pixels_ = nullptr;
    KvHandle deviceMemory_ = 0;
};

}  // namespace kvcapture
