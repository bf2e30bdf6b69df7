/*
 * Reads a bus range piece by piece: each step tries the driver's buffers, then the pages the host
 * locked, and moves on by however much that source covered. A range may therefore span several
 * buffers and pages, but any byte that neither source covers fails the whole read.
 */
#include "host_memory.h"

#include <sys/uio.h>

#include <algorithm>

namespace korvo::emulator {

std::optional<std::vector<uint8_t>> HostMemory::Read(uint32_t busAddress, uint32_t length) const {
    // 64-bit arithmetic keeps a range ending past 4 GiB from wrapping around to a low address.
    if (uint64_t{busAddress} + length > (uint64_t{1} << 32)) return std::nullopt;
    std::vector<uint8_t> bytes(length);
    for (size_t done = 0; done < length;) {
        // The bound check above keeps busAddress + done within 32 bits.
        auto address = static_cast<uint32_t>(busAddress + done);
        std::span<uint8_t> rest = std::span(bytes).subspan(done);
        size_t got = ReadBuffer(address, rest);
        if (got == 0) got = ReadLockedPage(address, rest);
        if (got == 0) return std::nullopt;
        done += got;
    }
    return bytes;
}

size_t HostMemory::ReadBuffer(uint32_t busAddress, std::span<uint8_t> bytes) const {
    for (const BusBuffer *buffer : buffers_) {
        // The offset can wrap when the address lies below the buffer, so the lower bound is tested
        // explicitly; the first buffer that contains the address is used.
        uint32_t offset = busAddress - buffer->physical;
        if (busAddress < buffer->physical || offset >= buffer->Length()) continue;
        size_t length = std::min<size_t>(bytes.size(), buffer->Length() - offset);
        return buffer->memory.ReadAt(offset, bytes.data(), length) ? length : 0;
    }
    return 0;
}

size_t HostMemory::ReadLockedPage(uint32_t busAddress, std::span<uint8_t> bytes) const {
    std::optional<LockedPage> page = locks_.FindPage(busAddress / PageLocks::kPageSize);
    if (!page) return 0;
    uint32_t offset = busAddress % PageLocks::kPageSize;
    size_t length = std::min<size_t>(bytes.size(), PageLocks::kPageSize - offset);
    iovec local{bytes.data(), length};
    iovec remote{reinterpret_cast<void *>(page->address + offset), length};
    // The page is read out of the process that locked it; a short read counts as nothing read.
    return process_vm_readv(page->pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(length) ? length : 0;
}

}  // namespace korvo::emulator
