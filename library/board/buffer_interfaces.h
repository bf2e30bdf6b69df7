// Board buffer objects: memory the DSP program knows by a 32-bit identifier, either one
// physically contiguous range or a locked user buffer described by a page table.
#pragma once

#include "core/com.h"

namespace korvo {

struct IDM642Buffer : IUnknown {
    virtual HRESULT GetId(uint32_t *id) = 0;
};
struct IDM642FlatBuffer : IDM642Buffer {};

// The DSP's id of a board buffer object, or 0 when `memory` is none.
inline uint32_t BoardBufferIdOf(IUnknown *memory) {
    uint32_t id = 0;
    if (auto buffer = QueryAs<IDM642Buffer>(memory, IID_IDM642Buffer)) buffer->GetId(&id);
    return id;
}
struct IDM642PagedBuffer : IDM642Buffer {};

struct IPageTable : IUnknown {
    // Sends the page list's description: where the list lies, as up to 16 physical runs.
    virtual HRESULT SetupPages(const uint32_t *runAddresses, const uint32_t *runLengths, uint32_t runCount,
                               uint32_t pageCount, uint32_t firstPageBytes, uint32_t pageSize) = 0;
};

struct IDM642PageTable : IUnknown {
    virtual HRESULT GetInfo(GUID *boardInstance, uint32_t *tableId) = 0;
};

struct IPagedDeviceBuffer : IUnknown {
    virtual HRESULT GetPageTable(IPageTable **table) = 0;  // null when none is bound
    virtual HRESULT SetPageTable(IUnknown *table) = 0;
};

}  // namespace korvo
