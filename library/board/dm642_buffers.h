// The board buffer objects: a flat buffer (one physically contiguous range), a paged buffer
// (a locked user buffer whose pages the DSP learns through a page table) and the page table.
// Each lives on one board, holds a reference to it and is known to the DSP by an id.
#pragma once

#include "board/buffer_interfaces.h"
#include "board/debug_interfaces.h"
#include "core/com_object.h"
#include "driver/kernel_interface.h"

#include <korvo_wire/surfaces.h>

#include <vector>

namespace korvo {

// Where the page list of a locked buffer lies in physical memory: the list occupies the
// first pageCount words of the buffer, which may cross pages.
struct PageRun {
    uint32_t address;
    uint32_t length;
};
// `pageWords` are the buffer's first words after locking: word 0 the bus address of its first
// byte, word k that of its page k. Fails when the list needs more than 16 runs.
HRESULT PageListRuns(const uint32_t *pageWords, uint32_t pageCount, uint32_t firstPageBytes, uint32_t pageSize,
                     std::vector<PageRun> &runs);

// The board a buffer lives on.
class CDM642BufferBase {
protected:
    CDM642BufferBase(IDM642Debug4 &owner, const GUID &ownerInstance, uint32_t id)
        : owner_(ComPtr<IDM642Debug4>::Share(&owner)), ownerInstance_(ownerInstance), id_(id) {}

    ComPtr<IDM642Debug4> owner_;
    GUID ownerInstance_;  // tells the owner from other boards
    uint32_t id_;
};

class CDM642FlatBuffer final : public CDM642BufferBase,
                               public ComObject<Implements<IDM642FlatBuffer, IID_IDM642Buffer, IID_IDM642FlatBuffer>> {
public:
    CDM642FlatBuffer(IDM642Debug4 &owner, const GUID &ownerInstance, uint32_t id)
        : CDM642BufferBase(owner, ownerInstance, id) {}

    HRESULT GetId(uint32_t *id) override;
};

class CDM642PageTable final
    : public ComObject<Implements<IPageTable, IID_IPageTable>, Implements<IDM642PageTable, IID_IDM642PageTable>> {
public:
    CDM642PageTable(IDM642Debug4 &owner, const GUID &ownerInstance, uint32_t id, uint32_t size)
        : owner_(ComPtr<IDM642Debug4>::Share(&owner)), ownerInstance_(ownerInstance), id_(id), size_(size) {}

    HRESULT SetupPages(const uint32_t *runAddresses, const uint32_t *runLengths, uint32_t runCount, uint32_t pageCount,
                       uint32_t firstPageBytes, uint32_t pageSize) override;
    HRESULT GetInfo(GUID *boardInstance, uint32_t *tableId) override;

private:
    // Frees the DSP's table.
    ~CDM642PageTable();

    ComPtr<IDM642Debug4> owner_;
    GUID ownerInstance_;
    uint32_t id_;
    uint32_t size_;
};

class CDM642PagedBuffer final : public CDM642BufferBase,
                                public ComObject<Implements<IDM642PagedBuffer, IID_IDM642Buffer, IID_IDM642PagedBuffer>,
                                                 Implements<IPagedDeviceBuffer, IID_IPagedDeviceBuffer>> {
public:
    // `lockHandle` is the driver's lock of the user buffer; the buffer unlocks it when it goes.
    CDM642PagedBuffer(IDM642Debug4 &owner, const GUID &ownerInstance, uint32_t id, uint64_t lockHandle)
        : CDM642BufferBase(owner, ownerInstance, id), lockHandle_(lockHandle) {}

    HRESULT GetId(uint32_t *id) override;
    HRESULT GetPageTable(IPageTable **table) override;
    HRESULT SetPageTable(IUnknown *table) override;

private:
    ~CDM642PagedBuffer();

    uint64_t lockHandle_;
    ComPtr<IDM642PageTable> pageTable_;
};

// The three board operations that make these objects, for the board to forward to.
// `channel` is the board's kernel channel; `ownerInstance` its instance identifier.
HRESULT AllocFlatBufferOn(IDM642Debug4 &board, const GUID &ownerInstance, uint32_t physical, uint32_t length,
                          IUnknown **buffer);
HRESULT AllocPageTableOn(IDM642Debug4 &board, const GUID &ownerInstance, uint32_t size, IPageTable **table);
HRESULT AllocPagedBufferOn(IDM642Debug4 &board, IKernelInterface2 &channel, const GUID &ownerInstance, void *buffer,
                           uint32_t length, IUnknown **result);

}  // namespace korvo
