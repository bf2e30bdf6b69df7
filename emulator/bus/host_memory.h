// Host memory as the board reaches it over the bus: the driver's buffers (common buffers
// and legacy memory blocks) and the pages of user buffers the host locked.
#pragma once

#include "bus/bus_buffer.h"
#include "bus/page_locks.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace korvo::emulator {

// A piece of host memory the board writes into: either bytes of a driver buffer mapped
// here, or bytes of a locked user buffer in its owner process.
struct HostSegment {
    std::byte *mapped = nullptr;  // set for driver buffers
    pid_t pid = 0;                // else the owner process
    uint64_t remote = 0;          // and the address there
    size_t length = 0;
};

// Where a buffer lies in host memory, resolved once when the board is told of it.
struct HostTarget {
    std::vector<HostSegment> segments;
    size_t capacity = 0;
};

// What a bus range may lie in: any host memory the board reaches, or the driver's own buffers
// alone (the device memory the host carves its blocks from).
enum class BusReach : uint8_t { kHostMemory, kDeviceMemory };

class HostMemory {
public:
    HostMemory(const std::vector<const BusBuffer *> &buffers, PageLocks &locks) : buffers_(buffers), locks_(locks) {}
    ~HostMemory();

    // Empty when any byte of the range is not host memory the board can reach.
    std::optional<std::vector<uint8_t>> Read(uint32_t busAddress, uint32_t length) const;

    // Where the bus range lies, as few segments as possible (neighbours merge); appended
    // to `segments`. False when any byte of it is not memory of that reach.
    bool Resolve(uint32_t busAddress, uint32_t length, std::vector<HostSegment> &segments,
                 BusReach reach = BusReach::kHostMemory) const;
    // As far as the memory goes without a gap from `busAddress` on, up to `most` bytes: the
    // bytes found, their segments appended.
    uint32_t Reach(uint32_t busAddress, uint32_t most, std::vector<HostSegment> &segments,
                   BusReach reach = BusReach::kHostMemory) const;

private:
    // Each reads from `busAddress` on, as far as its memory goes; 0 when it has none there.
    size_t ReadBuffer(uint32_t busAddress, std::span<uint8_t> bytes) const;
    size_t ReadLockedPage(uint32_t busAddress, std::span<uint8_t> bytes) const;
    // The driver buffer that holds `busAddress`, or null.
    const BusBuffer *BufferAt(uint32_t busAddress) const;
    std::byte *MappingOf(const BusBuffer &buffer) const;

    const std::vector<const BusBuffer *> &buffers_;
    PageLocks &locks_;
    // Driver buffers are mapped the first time the board writes into them, and stay.
    mutable std::mutex mappingsMutex_;
    mutable std::map<const BusBuffer *, std::unique_ptr<Mapping>> mappings_;
};

// Appends a segment, merging it into the last one when they touch.
void AppendSegment(std::vector<HostSegment> &segments, const HostSegment &segment);

// Writes `data` into the segments in order, as far as they reach.
void WriteHost(std::span<const HostSegment> segments, std::span<const uint8_t> data);
// The same for the first `line` bytes of every `pitch` bytes only: the pixels of each line of a
// picture whose lines are longer, which leaves the rest of each line as it was.
void WriteHostLines(std::span<const HostSegment> segments, std::span<const uint8_t> data, size_t pitch, size_t line);
// Reads `out.size()` bytes from `offset` into the segments on; false when they end first or
// a locked page cannot be read.
bool ReadHost(std::span<const HostSegment> segments, size_t offset, std::span<uint8_t> out);

}  // namespace korvo::emulator
