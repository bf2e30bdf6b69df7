#include "bus/host_memory.h"

#include <sys/uio.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace korvo::emulator {

HostMemory::~HostMemory() = default;

std::optional<std::vector<uint8_t>> HostMemory::Read(uint32_t busAddress, uint32_t length) const {
    if (uint64_t{busAddress} + length > (uint64_t{1} << 32)) return std::nullopt;
    std::vector<uint8_t> bytes(length);
    for (size_t done = 0; done < length;) {
        auto address = static_cast<uint32_t>(busAddress + done);
        std::span<uint8_t> rest = std::span(bytes).subspan(done);
        size_t got = ReadBuffer(address, rest);
        if (got == 0) got = ReadLockedPage(address, rest);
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
    return buffer->memory.ReadAt(offset, bytes.data(), length) ? length : 0;
}

size_t HostMemory::ReadLockedPage(uint32_t busAddress, std::span<uint8_t> bytes) const {
    std::optional<LockedPage> page = locks_.FindPage(busAddress / PageLocks::kPageSize);
    if (!page) return 0;
    uint32_t offset = busAddress % PageLocks::kPageSize;
    size_t length = std::min<size_t>(bytes.size(), PageLocks::kPageSize - offset);
    iovec local{bytes.data(), length};
    iovec remote{reinterpret_cast<void *>(page->address + offset), length};
    return process_vm_readv(page->pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(length) ? length : 0;
}

std::byte *HostMemory::MappingOf(const BusBuffer &buffer) const {
    std::lock_guard lock(mappingsMutex_);
    std::unique_ptr<Mapping> &mapping = mappings_[&buffer];
    if (!mapping) mapping = std::make_unique<Mapping>(buffer.memory);
    return mapping->Data();
}

bool HostMemory::Resolve(uint32_t busAddress, uint32_t length, std::vector<HostSegment> &segments) const {
    if (uint64_t{busAddress} + length > (uint64_t{1} << 32)) return false;
    for (uint32_t done = 0; done < length;) {
        uint32_t address = busAddress + done;
        uint32_t rest = length - done;
        HostSegment segment;
        if (const BusBuffer *buffer = BufferAt(address)) {
            uint32_t offset = address - buffer->physical;
            segment.mapped = MappingOf(*buffer) + offset;
            segment.length = std::min(rest, buffer->Length() - offset);
        } else {
            std::optional<LockedPage> page = locks_.FindPage(address / PageLocks::kPageSize);
            if (!page) return false;
            uint32_t offset = address % PageLocks::kPageSize;
            segment.pid = page->pid;
            segment.remote = page->address + offset;
            segment.length = std::min(rest, PageLocks::kPageSize - offset);
        }
        AppendSegment(segments, segment);
        done += static_cast<uint32_t>(segment.length);
    }
    return true;
}

void AppendSegment(std::vector<HostSegment> &segments, const HostSegment &segment) {
    if (!segments.empty()) {
        HostSegment &last = segments.back();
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

// Driver memory by copy, user pages by as few process_vm_writev calls as their segments
// allow.
void WriteHost(std::span<const HostSegment> segments, std::span<const uint8_t> data) {
    std::vector<iovec> local, remote;
    pid_t pid = 0;
    auto flush = [&] {
        if (!remote.empty()) process_vm_writev(pid, local.data(), local.size(), remote.data(), remote.size(), 0);
        local.clear();
        remote.clear();
    };
    size_t done = 0;
    for (const HostSegment &segment : segments) {
        if (done >= data.size()) break;
        size_t length = std::min(segment.length, data.size() - done);
        auto *from = const_cast<uint8_t *>(data.data() + done);
        if (segment.mapped) {
            std::memcpy(segment.mapped, from, length);
        } else {
            if (segment.pid != pid || remote.size() == IOV_MAX) flush();
            pid = segment.pid;
            local.push_back({from, length});
            remote.push_back({reinterpret_cast<void *>(segment.remote), length});
        }
        done += length;
    }
    flush();
}

}  // namespace korvo::emulator
