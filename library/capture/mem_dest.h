// CMemDest: a destination over memory the application owns, or over device memory. Memory
// inside a device memory block is given to the board as one contiguous range (a flat
// buffer); any other memory is locked page by page and described by a page table.
#pragma once

#include "core/device_interfaces.h"
#include "capture/dest_base.h"

namespace korvo {

class CMemDest final : public CDestBase {
public:
    // `size` 0: not known. The library never allocates or frees `buffer`.
    CMemDest(void *buffer, uint32_t size, int32_t width, int32_t height, uint32_t formatCode);

    HRESULT SetParams(int32_t originX, int32_t originY, int32_t width, int32_t height) override;
    HRESULT LockMemory(IUnknown *owner, uint32_t flags) override;
    HRESULT UnlockMemory() override;
    HRESULT GetData(uint32_t *size, void *buffer) override;
    HRESULT GetMemoryObject(IUnknown **memory) override;

private:
    HRESULT RegisterWithBoard(IBaseDevice5 &board, void *host, uint32_t length, ComPtr<IUnknown> &memory);

    // Under descriptorLock_.
    uint32_t lockFlags_ = 0;
    uint32_t lockedLength_ = 0;
    ComPtr<IBaseDevice5> board_;
    ComPtr<IUnknown> memoryObject_;  // the board buffer; answers IDM642Buffer
};

}  // namespace korvo
