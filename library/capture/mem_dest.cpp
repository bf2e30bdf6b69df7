#include "capture/mem_dest.h"

#include "board/buffer_interfaces.h"
#include "capture/dest_formats.h"
#include "capture/image_copy.h"
#include "core/debug_print.h"
#include "driver/device_memory.h"

#include <cstring>
#include <utility>

namespace korvo {
namespace {

// The bytes the board may write: the image with every plane, or the buffer's size when the
// geometry comes from the source. 0 when that is not known, does not fit the buffer the
// application declared, or does not fit the board's 32-bit lengths.
uint32_t BoardWriteLength(const wire::DestDescriptor &d) {
    const uint64_t extent = ImageExtent(d);
    const uint32_t size = d.buffers[0].size;
    if (extent == 0) return size;
    if (extent > UINT32_MAX || (size != 0 && extent > size)) return 0;
    return uint32_t(extent);
}

void *HostAddress(const wire::BufferRecord &record) { return reinterpret_cast<void *>(uintptr_t(record.hostAddress)); }

bool InDeviceMemory(void *host, uint32_t length, uint32_t *physical) {
    uint32_t bytesLeft = 0;
    return host && length && Succeeded(DeviceMemory().TranslateUserRange(host, length, physical, &bytesLeft));
}

}  // namespace

CMemDest::CMemDest(void *buffer, uint32_t size, int32_t width, int32_t height, uint32_t formatCode)
    : CDestBase(MemoryDescriptor(buffer, size, width, height, formatCode)) {
    uint32_t physical = 0;
    descriptor_.memoryKind = InDeviceMemory(buffer, BoardWriteLength(descriptor_), &physical) ? wire::kMemoryContiguous
                                                                                              : wire::kMemoryPageable;
}

HRESULT CMemDest::SetParams(int32_t originX, int32_t originY, int32_t width, int32_t height) {
    platform::MutexLock guard(descriptorLock_);
    wire::DestDescriptor updated = descriptor_;
    updated.originX = originX;
    updated.originY = originY;
    updated.buffers[0].width = width;
    updated.buffers[0].height = height;
    updated.buffers[0].pitch = DefaultPitch(width, updated.bitsPerPixel);
    // While the board holds the memory it may write only what was locked.
    if (board_) {
        const uint32_t length = BoardWriteLength(updated);
        if (length == 0 || length > lockedLength_) return E_FAIL;
    }
    descriptor_ = updated;
    int32_t slot = -1;
    GetConnectedSlot(&slot);
    if (!board_ || slot < 0) return S_OK;
    auto source = QueryAs<ISourceDescriptor>(board_.get(), IID_ISourceDescriptor);
    // The copy the board sends names the board buffer the memory was registered as.
    updated.memoryId = BoardBufferIdOf(memoryObject_.get());
    return source ? source->UpdateSurface(uint32_t(slot), &updated) : E_FAIL;
}

HRESULT CMemDest::LockMemory(IUnknown *owner, uint32_t flags) {
    platform::MutexLock guard(descriptorLock_);
    // The memory is the board's until it is unlocked; a second lock would pull it away.
    if (lockFlags_ & kLocked) return E_FAIL;
    if (flags & kLockForBoard) {
        auto board = QueryAs<IBaseDevice5>(owner, IID_IBaseDevice5);
        if (!board) return E_NOINTERFACE;
        void *host = HostAddress(descriptor_.buffers[0]);
        const uint32_t length = BoardWriteLength(descriptor_);
        if (!host || length == 0) return E_FAIL;
        ComPtr<IUnknown> memory;
        if (HRESULT hr = RegisterWithBoard(*board, host, length, memory); Failed(hr)) return hr;
        board_ = std::move(board);
        memoryObject_ = std::move(memory);
        lockedLength_ = length;
    }
    lockFlags_ = flags | kLocked;
    return S_OK;
}

HRESULT CMemDest::RegisterWithBoard(IBaseDevice5 &board, void *host, uint32_t length, ComPtr<IUnknown> &memory) {
    wire::BufferRecord &image = descriptor_.buffers[0];
    if (descriptor_.memoryKind == wire::kMemoryContiguous) {
        uint32_t physical = 0;
        if (!InDeviceMemory(host, length, &physical)) return E_FAIL;
        if (HRESULT hr = board.AllocFlatBuffer(physical, length, memory.put()); Failed(hr)) return hr;
        image.physAddress = physical;
        return S_OK;
    }
    if (HRESULT hr = board.AllocPagedBuffer(host, length, memory.put()); Failed(hr)) return hr;
    // Locking wrote the page list into the buffer's first words, word 0 being its own address.
    std::memcpy(&image.physAddress, host, sizeof image.physAddress);
    DebugPrint("********** memory ID == %08x phys addr %08x\n", BoardBufferIdOf(memory.get()), image.physAddress);
    return S_OK;
}

HRESULT CMemDest::UnlockMemory() {
    platform::MutexLock guard(descriptorLock_);
    memoryObject_.reset();
    board_.reset();
    lockFlags_ = 0;
    lockedLength_ = 0;
    return S_OK;
}

HRESULT CMemDest::GetMemoryObject(IUnknown **memory) {
    if (!memory) return E_POINTER;
    platform::MutexLock guard(descriptorLock_);
    *memory = ComPtr<IUnknown>(memoryObject_).detach();
    return S_OK;
}

HRESULT CMemDest::GetData(uint32_t *size, void *buffer) {
    wire::DestDescriptor d;
    GetDescriptor(&d);
    return CopyImageOut(d, size, buffer);
}

}  // namespace korvo
