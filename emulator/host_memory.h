// Host memory as the board reaches it over the bus: the driver's buffers (common buffers
// and legacy memory blocks) and the pages of user buffers the host locked.
#pragma once

#include "bus_buffer.h"
#include "page_locks.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace korvo::emulator {

class HostMemory {
public:
    HostMemory(const std::vector<const BusBuffer *> &buffers, PageLocks &locks) : buffers_(buffers), locks_(locks) {}

    // Empty when any byte of the range is not host memory the board can reach.
    std::optional<std::vector<uint8_t>> Read(uint32_t busAddress, uint32_t length) const;

private:
    // Each reads from `busAddress` on, as far as its memory goes; 0 when it has none there.
    size_t ReadBuffer(uint32_t busAddress, std::span<uint8_t> bytes) const;
    size_t ReadLockedPage(uint32_t busAddress, std::span<uint8_t> bytes) const;

    const std::vector<const BusBuffer *> &buffers_;
    PageLocks &locks_;
};

}  // namespace korvo::emulator
