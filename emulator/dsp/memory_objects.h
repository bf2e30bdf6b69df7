// The DSP program's memory objects: buffers it writes frames into (flat bus ranges, or
// paged buffers whose pages a page table lists) and the page tables themselves. The host
// knows them by the ids handed out here.
#pragma once

#include "bus/host_memory.h"

#include <korvo_wire/surfaces.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace korvo::emulator {

class MemoryObjects {
public:
    static constexpr uint32_t kRefused = 0xFFFFFFFF;  // an invalid id, and a negative status

    explicit MemoryObjects(const HostMemory &host) : host_(host) { Reset(); }

    // A program starts: no objects.
    void Reset();

    // Each answers the new id, or kRefused.
    uint32_t AllocPagedBuffer();
    uint32_t AllocFlatBuffer(uint32_t physical, uint32_t length);
    uint32_t AllocPageTable(uint32_t size);
    // Each answers 0, or kRefused.
    uint32_t FreePageTable(uint32_t table);
    uint32_t SetupPages(const wire::SetupPagesBlock &block);
    uint32_t SetPageTable(uint32_t buffer, uint32_t table);

    // Where a buffer object's first `length` bytes lie in host memory, as the frame writer
    // needs them. Empty for an unknown id, a paged buffer without a described page table,
    // or memory the board cannot reach; a paged buffer shorter than `length` gives what it has.
    std::optional<std::vector<HostSegment>> Resolve(uint32_t buffer, uint32_t length) const;
    // Where the pages of the described page table whose list lies at bus address
    // `listAddress` are, all of them: a host that names a page table by its address (the
    // address of the buffer's first byte, where locking wrote the list) rather than by a
    // buffer id. Empty when no table's list lay there.
    std::optional<std::vector<HostSegment>> ResolveTableAt(uint32_t listAddress) const;

private:
    struct PageTable {
        uint32_t size;
        bool described = false;
        uint32_t pageSize = 0;
        uint32_t firstPageBytes = 0;
        std::vector<uint32_t> pages;  // bus addresses; the first one of the buffer's first byte
        uint32_t listAddress = 0;     // where the list lay when it was described
    };
    struct Buffer {
        bool paged;
        uint32_t physical = 0;  // flat
        uint32_t length = 0;
        uint32_t table = 0;  // paged: 0 until one is set
    };

    // The first `length` bytes of the table's buffer.
    std::optional<std::vector<HostSegment>> ResolvePages(const PageTable &table, uint64_t length) const;

    const HostMemory &host_;
    std::map<uint32_t, Buffer> buffers_;
    std::map<uint32_t, PageTable> tables_;
    uint32_t nextBuffer_ = 0;
    uint32_t nextTable_ = 0;
};

}  // namespace korvo::emulator
