/*
 * Keeps the buffers and page tables the host creates, by id, and turns a buffer id into host
 * memory segments. A flat buffer is a physical address and length, checked for reachability when
 * allocated. A paged buffer resolves through a table that is sized by AllocPageTable, filled by
 * SetupPages and attached by SetPageTable, in that order. Reset empties both maps and restarts
 * both id counters.
 */
#include "dsp/memory_objects.h"

#include <algorithm>
#include <cstring>

namespace korvo::emulator {
namespace {

// Buffer and table ids come from separate ranges, so one is never taken for the other.
constexpr uint32_t kFirstBufferId = 0x00B00001;
constexpr uint32_t kFirstTableId = 0x00700001;
// The counters stop after this many ids, so buffer ids stay within 0x00B00001 to 0x00BFFFFF and
// table ids within 0x00700001 to 0x007FFFFF, and ids only ever increase.
constexpr uint32_t kMostObjects = 0x000FFFFF;
// At 4 bytes per page entry, 16 MiB holds 4,194,304 entries.
constexpr uint32_t kMostTableBytes = 16u << 20;  // page lists of buffers up to 16 GiB

}  // namespace

void MemoryObjects::Reset() {
    buffers_.clear();
    tables_.clear();
    nextBuffer_ = kFirstBufferId;
    nextTable_ = kFirstTableId;
}

uint32_t MemoryObjects::AllocPagedBuffer() {
    if (nextBuffer_ - kFirstBufferId >= kMostObjects) return kRefused;
    buffers_[nextBuffer_] = {true};
    return nextBuffer_++;
}

uint32_t MemoryObjects::AllocFlatBuffer(uint32_t physical, uint32_t length) {
    std::vector<HostSegment> segments;
    // The resolve only proves the range is reachable; its segments are discarded.
    if (length == 0 || nextBuffer_ - kFirstBufferId >= kMostObjects || !host_.Resolve(physical, length, segments))
        return kRefused;
    buffers_[nextBuffer_] = {false, physical, length};
    return nextBuffer_++;
}

uint32_t MemoryObjects::AllocPageTable(uint32_t size) {
    // The size must hold whole 4-byte page entries.
    if (size == 0 || size % 4 != 0 || size > kMostTableBytes || nextTable_ - kFirstTableId >= kMostObjects)
        return kRefused;
    tables_[nextTable_].size = size;
    return nextTable_++;
}

uint32_t MemoryObjects::FreePageTable(uint32_t table) {
    if (tables_.erase(table) == 0) return kRefused;
    // Buffers on the freed table are detached; table id 0 is never issued, so they fail to resolve
    // until another table is set.
    for (auto &[id, buffer] : buffers_)
        if (buffer.table == table) buffer.table = 0;
    return 0;
}

// The page list lies in host memory at the runs; it is read now, as the buffer's first
// words are soon overwritten by frames.
uint32_t MemoryObjects::SetupPages(const wire::SetupPagesBlock &block) {
    auto found = tables_.find(block.tableId);
    // The page count is widened to 64 bits before being checked against the table's size, so the
    // product cannot overflow.
    if (found == tables_.end() || block.runCount == 0 || block.runCount > wire::kMaxPageRuns || block.pageSize == 0 ||
        block.firstPageBytes == 0 || block.firstPageBytes > block.pageSize || block.pageCount == 0 ||
        uint64_t{block.pageCount} * 4 > found->second.size)
        return kRefused;
    uint64_t listBytes = uint64_t{block.pageCount} * 4;
    std::vector<uint8_t> list;
    list.reserve(listBytes);
    // Runs are read in order until the list is full, and the last one is clipped: 3 pages need 12
    // bytes, so runs of 8 and 8 give 8 and then 4.
    for (uint32_t run = 0; run < block.runCount && list.size() < listBytes; ++run) {
        uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(block.runLengths[run], listBytes - list.size()));
        if (length == 0) return kRefused;
        std::optional<std::vector<uint8_t>> bytes = host_.Read(block.runAddresses[run], length);
        if (!bytes) return kRefused;
        list.insert(list.end(), bytes->begin(), bytes->end());
    }
    // Runs whose total is short of the list refuse the command.
    if (list.size() < listBytes) return kRefused;

    PageTable &table = found->second;
    table.pages.resize(block.pageCount);
    std::memcpy(table.pages.data(), list.data(), listBytes);
    table.pageSize = block.pageSize;
    table.firstPageBytes = block.firstPageBytes;
    // ResolveTableAt finds the table by this first run's address.
    table.listAddress = block.runAddresses[0];
    table.described = true;
    return 0;
}

uint32_t MemoryObjects::SetPageTable(uint32_t buffer, uint32_t table) {
    auto found = buffers_.find(buffer);
    if (found == buffers_.end() || !found->second.paged || !tables_.contains(table)) return kRefused;
    found->second.table = table;
    return 0;
}

std::optional<std::vector<HostSegment>> MemoryObjects::Resolve(uint32_t buffer, uint32_t length) const {
    auto found = buffers_.find(buffer);
    if (found == buffers_.end()) return std::nullopt;
    std::vector<HostSegment> segments;
    const Buffer &object = found->second;
    if (!object.paged) {
        // A flat buffer never resolves past its own length.
        if (!host_.Resolve(object.physical, std::min(length, object.length), segments)) return std::nullopt;
        return segments;
    }
    auto table = tables_.find(object.table);
    if (table == tables_.end() || !table->second.described) return std::nullopt;
    return ResolvePages(table->second, length);
}

// The newest table wins: an older one at the same address belongs to a buffer locked there
// before and not freed yet.
std::optional<std::vector<HostSegment>> MemoryObjects::ResolveTableAt(uint32_t listAddress) const {
    // Ids only grow, so walking the map backwards meets the newest table first.
    for (auto table = tables_.rbegin(); table != tables_.rend(); ++table)
        if (table->second.described && table->second.listAddress == listAddress)
            return ResolvePages(table->second, UINT64_MAX);
    return std::nullopt;
}

std::optional<std::vector<HostSegment>> MemoryObjects::ResolvePages(const PageTable &table, uint64_t length) const {
    std::vector<HostSegment> segments;
    uint64_t done = 0;
    for (size_t page = 0; page < table.pages.size() && done < length; ++page) {
        // The first page holds only firstPageBytes: with 1000 there and 4096-byte pages, 5000
        // bytes take 1000 from page 0 and 4000 from page 1.
        uint32_t inPage = page == 0 ? table.firstPageBytes : table.pageSize;
        auto take = static_cast<uint32_t>(std::min<uint64_t>(inPage, length - done));
        if (!host_.Resolve(table.pages[page], take, segments)) return std::nullopt;
        done += take;
    }
    // When the pages run out first, the segments cover less than `length` without failing.
    return segments;
}

}  // namespace korvo::emulator
