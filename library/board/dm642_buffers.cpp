/*
 * Creates the board's buffer objects and page tables and keeps their DSP-side ids in step with
 * host objects. Each object is first given an id by the DSP through a mailbox command, then
 * wrapped in a COM object that holds a reference to the board. A paged buffer locks a user buffer
 * through the kernel channel and turns the page list written into that buffer into runs. It then
 * fills a page table with those runs and attaches the table to the buffer. Destroying a page table
 * frees its DSP object, and destroying a paged buffer drops its table before unlocking the user
 * buffer.
 */
#include "board/dm642_buffers.h"

#include "core/debug_print.h"
#include "core/device_interfaces.h"

#include <korvo_wire/mailbox.h>

#include <algorithm>
#include <initializer_list>

namespace korvo {
namespace {

constexpr uint32_t kObjectTimeoutMs = 10000;
constexpr uint32_t kSetPageTableTimeoutMs = 1000;

// A memory-object command with its 32-byte block; fails when the exchange fails.
HRESULT SendObjectCommand(IDM642Debug &board, uint32_t command, std::initializer_list<uint32_t> words,
                          uint32_t timeoutMs, uint32_t *result) {
    wire::MemoryObjectBlock block{};
    std::copy(words.begin(), words.end(), block.words);
    return board.SendCommandResult(command, &block, sizeof block, timeoutMs, 0, result);
}

// Asks the DSP for a new object id; 0 when it refuses or cannot be reached.
uint32_t AllocateObjectId(IDM642Debug &board, uint32_t command, std::initializer_list<uint32_t> words) {
    uint32_t id = 0;
    // A command that goes through but returns an id the wire rules reject is treated the same as a
    // failed exchange, so callers only have to test for 0.
    if (Failed(SendObjectCommand(board, command, words, kObjectTimeoutMs, &id)) || !wire::ValidObjectId(id)) return 0;
    return id;
}

}  // namespace

HRESULT PageListRuns(const uint32_t *pageWords, uint32_t pageCount, uint32_t firstPageBytes, uint32_t pageSize,
                     std::vector<PageRun> &runs) {
    runs.clear();
    if (!pageWords || pageSize == 0) return E_FAIL;
    // The page list is pageCount 32-bit words, so it covers pageCount * 4 bytes. For example,
    // pageCount 3, firstPageBytes 8 and pageSize 4096 give 12 bytes. That yields run
    // {pageWords[0], 8}, then run {pageWords[1], 4}, and remaining reaches 0.
    uint32_t remaining = pageCount * 4;
    for (uint32_t k = 0; remaining > 0; ++k) {
        // Run k starts at page k's address, so there can be no more runs than there are pages. The
        // k >= pageCount test also keeps the loop from reading beyond the list.
        if (k == wire::kMaxPageRuns || k >= pageCount) return E_FAIL;
        const uint32_t length = std::min(k == 0 ? firstPageBytes : pageSize, remaining);
        // A zero length, such as firstPageBytes 0, would never reduce remaining, and the loop
        // would not end.
        if (length == 0) return E_FAIL;
        runs.push_back({pageWords[k], length});
        remaining -= length;
    }
    return S_OK;
}

// --- Flat buffer -------------------------------------------------------------------------

HRESULT CDM642FlatBuffer::GetId(uint32_t *id) {
    if (!id) return E_POINTER;
    *id = id_;
    return S_OK;
}

// --- Page table --------------------------------------------------------------------------

CDM642PageTable::~CDM642PageTable() {
    // The reply is ignored because a destructor has no way to report failure.
    if (owner_ && id_) SendObjectCommand(*owner_, wire::CMD_FREE_PAGE_TABLE, {id_}, kObjectTimeoutMs, nullptr);
}

HRESULT CDM642PageTable::SetupPages(const uint32_t *runAddresses, const uint32_t *runLengths, uint32_t runCount,
                                    uint32_t pageCount, uint32_t firstPageBytes, uint32_t pageSize) {
    if (!runAddresses || !runLengths) return E_POINTER;
    // runCount is capped because the runs are copied into the fixed-size arrays of the block.
    if (runCount > wire::kMaxPageRuns || !owner_) return E_FAIL;
    DebugPrint("Setup pages for page table %08x\n", id_);
    wire::SetupPagesBlock block{};
    block.pageSize = pageSize;
    block.firstPageBytes = firstPageBytes;
    block.pageCount = pageCount;
    block.tableSize = size_;
    block.runCount = runCount;
    block.tableId = id_;
    std::copy_n(runAddresses, runCount, block.runAddresses);
    std::copy_n(runLengths, runCount, block.runLengths);
    uint32_t status = 0;
    // The DSP signals that it rejected the pages with a negative status.
    if (Failed(owner_->SendCommandResult(wire::CMD_SETUP_PAGES, &block, sizeof block, kObjectTimeoutMs, 0, &status)) ||
        int32_t(status) < 0)
        return E_FAIL;
    return S_OK;
}

HRESULT CDM642PageTable::GetInfo(GUID *boardInstance, uint32_t *tableId) {
    if (!boardInstance || !tableId) return E_POINTER;
    *boardInstance = ownerInstance_;
    *tableId = id_;
    return S_OK;
}

// --- Paged buffer ------------------------------------------------------------------------

CDM642PagedBuffer::~CDM642PagedBuffer() {
    // When this holds the last reference, the DSP's table is freed before the memory it describes
    // is unlocked.
    pageTable_.reset();
    if (lockHandle_ == 0) return;
    ComPtr<IUnknown> channel;
    // The unlock is skipped when the board gives no kernel interface.
    auto device = QueryAs<IBaseDevice5>(owner_.get(), IID_IBaseDevice5);
    if (device && Succeeded(device->GetKernelInterface(channel.put())))
        if (auto kernel = QueryAs<IKernelInterface2>(channel.get(), IID_IKernelInterface2))
            kernel->UnlockPagedBuffer(lockHandle_);
}

HRESULT CDM642PagedBuffer::GetId(uint32_t *id) {
    if (!id) return E_POINTER;
    *id = id_;
    return S_OK;
}

HRESULT CDM642PagedBuffer::GetPageTable(IPageTable **table) {
    if (!table) return E_POINTER;
    *table = nullptr;
    // Having no table is not an error, and the caller gets null.
    if (!pageTable_) return S_OK;
    return pageTable_->QueryInterface(IID_IPageTable, reinterpret_cast<void **>(table));
}

HRESULT CDM642PagedBuffer::SetPageTable(IUnknown *table) {
    // Any object that lacks IDM642PageTable is refused here.
    auto pageTable = QueryAs<IDM642PageTable>(table, IID_IDM642PageTable);
    if (!owner_ || !pageTable) return E_FAIL;
    GUID instance{};
    uint32_t tableId = 0;
    // A table from another board carries an id that means nothing on this one, so the board
    // instances must match.
    if (Failed(pageTable->GetInfo(&instance, &tableId)) || !(instance == ownerInstance_)) return E_FAIL;
    uint32_t status = 0;
    if (Failed(SendObjectCommand(*owner_, wire::CMD_SET_PAGE_TABLE, {id_, tableId}, kSetPageTableTimeoutMs, &status)) ||
        int32_t(status) < 0)
        return E_FAIL;
    DebugPrint("Set page table %08x for buffer %08x\n", tableId, id_);
    // The table is stored only after the DSP has accepted it, which releases any earlier table.
    pageTable_ = std::move(pageTable);
    return S_OK;
}

// --- Making them -------------------------------------------------------------------------

HRESULT AllocFlatBufferOn(IDM642Debug4 &board, const GUID &ownerInstance, uint32_t physical, uint32_t length,
                          IUnknown **buffer) {
    if (!buffer) return E_POINTER;
    *buffer = nullptr;
    const uint32_t id = AllocateObjectId(board, wire::CMD_ALLOC_FLAT_BUFFER, {physical, length});
    if (!id) return E_FAIL;
    IDM642FlatBuffer *flat = new CDM642FlatBuffer(board, ownerInstance, id);
    // This AddRef is the reference passed out through buffer.
    flat->AddRef();
    *buffer = flat;
    return S_OK;
}

HRESULT AllocPageTableOn(IDM642Debug4 &board, const GUID &ownerInstance, uint32_t size, IPageTable **table) {
    if (!table) return E_POINTER;
    *table = nullptr;
    const uint32_t id = AllocateObjectId(board, wire::CMD_ALLOC_PAGE_TABLE, {size});
    if (!id) return E_FAIL;
    DebugPrint("Allocated page table %08x\n", id);
    IPageTable *created = new CDM642PageTable(board, ownerInstance, id, size);
    created->AddRef();
    *table = created;
    return S_OK;
}

HRESULT AllocPagedBufferOn(IDM642Debug4 &board, IKernelInterface2 &channel, const GUID &ownerInstance, void *buffer,
                           uint32_t length, IUnknown **result) {
    if (!buffer || !result) return E_POINTER;
    *result = nullptr;
    uint64_t lock = 0;
    uint32_t firstPageBytes = 0, pageSize = 0, pageCount = 0;
    // The lock reports the page geometry that PageListRuns and SetupPages need later.
    if (HRESULT hr = channel.LockPagedBuffer(buffer, length, &lock, &firstPageBytes, &pageSize, &pageCount); Failed(hr))
        return hr;
    // Until the paged buffer object owns the lock, every way out gives back what was taken.
    ComPtr<IPageTable> table;
    // The lambda drops the table first, which frees its DSP object, and then unlocks the user
    // buffer. This is the same order the paged buffer's destructor uses.
    auto unlock = [&](HRESULT hr) {
        table.reset();
        channel.UnlockPagedBuffer(lock);
        return hr;
    };

    const uint32_t id = AllocateObjectId(board, wire::CMD_ALLOC_PAGED_BUFFER, {});
    if (!id) return unlock(E_FAIL);
    DebugPrint("Allocated paged buffer %08x\n", id);

    // The table is sized to hold the page list, one 32-bit word for each page.
    if (HRESULT hr = AllocPageTableOn(board, ownerInstance, pageCount * 4, table.put()); Failed(hr)) return unlock(hr);
    std::vector<PageRun> runs;
    // After locking, the start of the user buffer holds the page list itself.
    if (Failed(PageListRuns(static_cast<const uint32_t *>(buffer), pageCount, firstPageBytes, pageSize, runs)))
        return unlock(E_FAIL);
    uint32_t addresses[wire::kMaxPageRuns] = {}, lengths[wire::kMaxPageRuns] = {};
    // PageListRuns keeps runs.size() within kMaxPageRuns, so these writes stay inside the arrays.
    for (size_t k = 0; k < runs.size(); ++k) {
        addresses[k] = runs[k].address;
        lengths[k] = runs[k].length;
    }
    if (Failed(table->SetupPages(addresses, lengths, uint32_t(runs.size()), pageCount, firstPageBytes, pageSize)))
        return unlock(E_FAIL);

    // From here on the lock belongs to the buffer object, and the lambda is no longer used.
    IPagedDeviceBuffer *created = new CDM642PagedBuffer(board, ownerInstance, id, lock);
    created->AddRef();
    // Adopt takes over the AddRef, so an early return destroys the buffer, and with it the lock
    // and the table.
    auto paged = ComPtr<IPagedDeviceBuffer>::Adopt(created);
    if (HRESULT hr = paged->SetPageTable(table.get()); Failed(hr)) return hr;  // the buffer unlocks as it goes
    // The caller's reference comes from QueryInterface, and paged releases its own reference when
    // the function returns.
    return paged->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(result));
}

}  // namespace korvo
