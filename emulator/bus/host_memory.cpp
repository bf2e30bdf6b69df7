/*
 * Turns 32-bit bus addresses into host memory. A bus address lies either in one of the driver's
 * buffers, found by scanning the buffer list, or in a page that PageLocks maps from a bus page
 * frame to a page of a user process. Read copies bytes out piece by piece. Resolve and Reach
 * instead describe a range as HostSegment records, which WriteHost, WriteHostLines and ReadHost
 * later use to move bytes, by memcpy into a buffer's mapping or by process_vm_readv and
 * process_vm_writev for locked pages.
 */
#include "bus/host_memory.h"

#include <sys/uio.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace korvo::emulator {

HostMemory::~HostMemory() = default;

std::optional<std::vector<uint8_t>> HostMemory::Read(uint32_t busAddress, uint32_t length) const {
    // The sum is taken in 64 bits so it cannot wrap: with busAddress 0xFFFFFF00, a length of 0x100
    // ends exactly at 2^32 and passes, while 0x101 fails. A length of 0 gives an empty vector, not
    // nullopt.
    if (uint64_t{busAddress} + length > (uint64_t{1} << 32)) return std::nullopt;
    std::vector<uint8_t> bytes(length);
    for (size_t done = 0; done < length;) {
        auto address = static_cast<uint32_t>(busAddress + done);
        std::span<uint8_t> rest = std::span(bytes).subspan(done);
        // Driver buffers are tried first and locked pages only where no buffer holds the address;
        // each call stops at the end of its buffer or page, so a spanning range takes several
        // rounds.
        size_t got = ReadBuffer(address, rest);
        if (got == 0) got = ReadLockedPage(address, rest);
        // A byte in neither kind of memory, or a failed read, voids the whole result.
        if (got == 0) return std::nullopt;
        done += got;
    }
    return bytes;
}

const BusBuffer *HostMemory::BufferAt(uint32_t busAddress) const {
    for (const BusBuffer *buffer : buffers_)
        if (busAddress >= buffer->physical && busAddress - buffer->physical < buffer->Length()) return buffer;
    return nullptr;
}

size_t HostMemory::ReadBuffer(uint32_t busAddress, std::span<uint8_t> bytes) const {
    const BusBuffer *buffer = BufferAt(busAddress);
    if (!buffer) return 0;
    uint32_t offset = busAddress - buffer->physical;
    size_t length = std::min<size_t>(bytes.size(), buffer->Length() - offset);
    // A failed ReadAt returns 0, which Read treats like no buffer at all.
    return buffer->memory.ReadAt(offset, bytes.data(), length) ? length : 0;
}

size_t HostMemory::ReadLockedPage(uint32_t busAddress, std::span<uint8_t> bytes) const {
    std::optional<LockedPage> page = locks_.FindPage(busAddress / PageLocks::kPageSize);
    if (!page) return 0;
    uint32_t offset = busAddress % PageLocks::kPageSize;
    // Only the rest of this one page is read, since the next bus frame may belong to another lock:
    // 16 bytes into a page, at most 4080 bytes.
    size_t length = std::min<size_t>(bytes.size(), PageLocks::kPageSize - offset);
    iovec local{bytes.data(), length};
    iovec remote{reinterpret_cast<void *>(page->address + offset), length};
    // A short read counts as failure, so a partly read page is never reported as read.
    return process_vm_readv(page->pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(length) ? length : 0;
}

std::byte *HostMemory::MappingOf(const BusBuffer &buffer) const {
    std::lock_guard lock(mappingsMutex_);
    // The mapping is created on first use and reused afterwards; the mutex keeps two callers from
    // creating one for the same buffer at once.
    std::unique_ptr<Mapping> &mapping = mappings_[&buffer];
    if (!mapping) mapping = std::make_unique<Mapping>(buffer.memory);
    return mapping->Data();
}

bool HostMemory::Resolve(uint32_t busAddress, uint32_t length, std::vector<HostSegment> &segments,
                         BusReach reach) const {
    std::vector<HostSegment> found;
    // Found segments go to a local vector first, so a failed resolve leaves `segments` unchanged;
    // on success the first may still merge into the caller's last segment.
    if (Reach(busAddress, length, found, reach) < length) return false;
    for (const HostSegment &segment : found) AppendSegment(segments, segment);
    return true;
}

uint32_t HostMemory::Reach(uint32_t busAddress, uint32_t most, std::vector<HostSegment> &segments,
                           BusReach reach) const {
    // Clamps `most` to the bytes left below 2^32 so `busAddress + done` cannot wrap: from
    // 0xFFFFF000 a request for 0x2000 bytes becomes 0x1000.
    most = static_cast<uint32_t>(std::min<uint64_t>(most, (uint64_t{1} << 32) - busAddress));
    uint32_t done = 0;
    while (done < most) {
        uint32_t address = busAddress + done;
        uint32_t rest = most - done;
        HostSegment segment;
        if (const BusBuffer *buffer = BufferAt(address)) {
            uint32_t offset = address - buffer->physical;
            segment.mapped = MappingOf(*buffer) + offset;
            segment.length = std::min(rest, buffer->Length() - offset);
        } else {
            std::optional<LockedPage> page;
            // Under kDeviceMemory locked pages are never looked up, so the walk ends at the first
            // byte outside a driver buffer.
            if (reach == BusReach::kHostMemory) page = locks_.FindPage(address / PageLocks::kPageSize);
            // A gap ends the walk; the bytes found so far are still counted and their segments
            // stay appended.
            if (!page) break;
            uint32_t offset = address % PageLocks::kPageSize;
            segment.pid = page->pid;
            segment.remote = page->address + offset;
            segment.length = std::min(rest, PageLocks::kPageSize - offset);
        }
        AppendSegment(segments, segment);
        done += static_cast<uint32_t>(segment.length);
    }
    return done;
}

void AppendSegment(std::vector<HostSegment> &segments, const HostSegment &segment) {
    if (!segments.empty()) {
        HostSegment &last = segments.back();
        // A mapped segment merges only with a mapped predecessor ending where it starts, a remote
        // one only with a remote predecessor of the same process: remote 0x7000 of length 0x1000,
        // then 0x8000, become one segment of 0x2000.
        bool touches = segment.mapped
                           ? last.mapped && last.mapped + last.length == segment.mapped
                           : !last.mapped && last.pid == segment.pid && last.remote + last.length == segment.remote;
        if (touches) {
            last.length += segment.length;
            return;
        }
    }
    segments.push_back(segment);
}

void WriteHost(std::span<const HostSegment> segments, std::span<const uint8_t> data) {
    // Pitch and line both equal the data size, so the whole of it is one line.
    WriteHostLines(segments, data, data.size(), data.size());
}

// Driver memory by copy, user pages by as few process_vm_writev calls as their segments
// allow. The lines' bytes go in order, so the segment that holds the next byte is never
// behind the current one.
void WriteHostLines(std::span<const HostSegment> segments, std::span<const uint8_t> data, size_t pitch, size_t line) {
    std::vector<iovec> local, remote;
    pid_t pid = 0;
    // Sends the gathered remote pieces in one process_vm_writev call, then empties both vectors
    // for the next batch.
    auto flush = [&] {
        if (!remote.empty()) process_vm_writev(pid, local.data(), local.size(), remote.data(), remote.size(), 0);
        local.clear();
        remote.clear();
    };
    size_t segment = 0, segmentStart = 0;  // the segment under way, and where it starts in `data`
    for (size_t start = 0; pitch > 0 && start < data.size(); start += pitch) {
        for (size_t from = start, to = std::min(start + line, data.size()); from < to;) {
            // Since `from` only grows, the segment cursor only ever moves forward past segments
            // that end at or before it.
            while (segment < segments.size() && segmentStart + segments[segment].length <= from)
                segmentStart += segments[segment++].length;
            // Past the last segment nothing more fits; later lines stop here at once.
            if (segment == segments.size()) break;
            const HostSegment &into = segments[segment];
            size_t inSegment = from - segmentStart, length = std::min(to - from, into.length - inSegment);
            auto *bytes = const_cast<uint8_t *>(data.data() + from);
            if (into.mapped) {
                std::memcpy(into.mapped + inSegment, bytes, length);
            } else {
                // A batch is sent when the target process changes or when it reaches IOV_MAX
                // pieces, the most one call takes.
                if (into.pid != pid || remote.size() == IOV_MAX) flush();
                pid = into.pid;
                local.push_back({bytes, length});
                remote.push_back({reinterpret_cast<void *>(into.remote + inSegment), length});
            }
            from += length;
        }
    }
    // Sends what is left of the last batch.
    flush();
}

bool ReadHost(std::span<const HostSegment> segments, size_t offset, std::span<uint8_t> out) {
    size_t done = 0;
    for (const HostSegment &segment : segments) {
        if (done == out.size()) break;
        // Whole segments before `offset` are skipped: with segments of 100 and 200 bytes, offset
        // 150 and 80 bytes wanted, the first is skipped and bytes 50 to 129 of the second are
        // read.
        if (offset >= segment.length) {
            offset -= segment.length;
            continue;
        }
        size_t length = std::min(segment.length - offset, out.size() - done);
        if (segment.mapped) {
            std::memcpy(out.data() + done, segment.mapped + offset, length);
        } else {
            iovec local{out.data() + done, length};
            iovec remote{reinterpret_cast<void *>(segment.remote + offset), length};
            if (process_vm_readv(segment.pid, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(length)) return false;
        }
        done += length;
        offset = 0;
    }
    // False when the segments ran out before `out` was full.
    return done == out.size();
}

}  // namespace korvo::emulator
