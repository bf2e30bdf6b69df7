/*
 * Finds the host memory segments a DSP destination descriptor writes into, judged by its first
 * buffer. A memory object id is used when there is one; otherwise a page table at the buffer's
 * address for pageable memory, or a contiguous range for contiguous memory. Any other descriptor,
 * or a failed lookup, gives no target.
 */
#include "dsp/destination_memory.h"

#include <algorithm>
#include <climits>

namespace korvo::emulator {

using namespace wire;

std::optional<HostTarget> DestinationMemory(const DestDescriptor &descriptor, const HostMemory &host,
                                            const MemoryObjects &objects, uint32_t most) {
    HostTarget target;
    const BufferRecord &image = descriptor.buffers[0];
    std::optional<std::vector<HostSegment>> segments;
    if (descriptor.memoryId != 0) {
        segments = objects.Resolve(descriptor.memoryId, UINT32_MAX);
    } else if (descriptor.memoryKind == kMemoryPageable && image.physAddress != 0) {
        segments = objects.ResolveTableAt(image.physAddress);
    } else if (descriptor.memoryKind == kMemoryContiguous && image.physAddress != 0) {
        // A negative height counts as 0; a pitch of 2048 and a height of 480 give 983040 bytes.
        uint64_t length = uint64_t{image.pitch} * static_cast<uint32_t>(std::max(image.height, 0));
        segments.emplace();
        if (length == 0) {
            // With no size known, this takes whatever host memory is reachable from the address,
            // up to `most` bytes; if none is reachable, there is no target.
            if (host.Reach(image.physAddress, most, *segments) == 0) segments.reset();
        } else if (length > UINT32_MAX || !host.Resolve(image.physAddress, static_cast<uint32_t>(length), *segments)) {
            segments.reset();
        }
    }
    if (!segments) return std::nullopt;
    target.segments = std::move(*segments);
    for (const HostSegment &segment : target.segments) target.capacity += segment.length;
    // A page list knows whole pages only; the buffer may end inside its last one.
    if (image.size != 0) target.capacity = std::min<size_t>(target.capacity, image.size);
    return target;
}

}  // namespace korvo::emulator
