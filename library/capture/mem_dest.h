// CMemDest: a destination over memory the application owns, or over device memory. Memory
// inside a device memory block is given to the board as one contiguous range (a flat
// buffer); any other memory is locked page by page and described by a page table.
#pragma once

#include "capture/dest_base.h"
#include "core/device_interfaces.h"

namespace korvo {

class CMemDest final : public CDestBase {
public:
    // `size` 0: not known. The library never allocates or frees `buffer`.
    CMemDest(void *buffer, uint32_t size, int32_t width, int32_t height, uint32_t formatCode);

    HRESULT SetParams(int32_t originX, int32_t originY, int32_t width, int32_t height) override
        EXCLUDES(descriptorLock_);
    HRESULT LockMemory(IUnknown *owner, uint32_t flags) override EXCLUDES(descriptorLock_);
    HRESULT UnlockMemory() override EXCLUDES(descriptorLock_);
    HRESULT GetData(uint32_t *size, void *buffer) override EXCLUDES(descriptorLock_);
    HRESULT GetMemoryObject(IUnknown **memory) override EXCLUDES(descriptorLock_);

private:
    HRESULT RegisterWithBoard(IBaseDevice5 &board, void *host, uint32_t length, ComPtr<IUnknown> &memory)
        REQUIRES(descriptorLock_);

    uint32_t lockFlags_ GUARDED_BY(descriptorLock_) = 0;
    uint32_t lockedLength_ GUARDED_BY(descriptorLock_) = 0;
    ComPtr<IBaseDevice5> board_ GUARDED_BY(descriptorLock_);
    ComPtr<IUnknown> memoryObject_ GUARDED_BY(descriptorLock_);  // the board buffer; answers IDM642Buffer
};

}  // namespace korvo
