#include "capture/mem_dest.h"

#include "board/buffer_interfaces.h"
#include "capture/dest_formats.h"
#include "core/debug_print.h"
#include "driver/device_memory.h"

#include <algorithm>
#include <cstring>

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
    if (!size) return E_POINTER;
    wire::DestDescriptor d;
    GetDescriptor(&d);
    const wire::BufferRecord &image = d.buffers[0];
    const auto *host = static_cast<const uint8_t *>(HostAddress(image));
    if (!host) return E_FAIL;

    if (d.colorLayout == wire::kLayoutByteStream) {
        uint32_t stored = 0;
        std::memcpy(&stored, host, sizeof stored);
        // The length comes from the board; it must lie inside the buffer.
        if (image.size != 0 &&
            (image.size < wire::kByteStreamDataOffset || stored > image.size - wire::kByteStreamDataOffset))
            return E_FAIL;
        if (!buffer || *size < stored) {
            *size = stored;
            return E_OUTOFMEMORY;
        }
        std::memcpy(buffer, host + wire::kByteStreamDataOffset, stored);
        *size = stored;
        return S_OK;
    }

    if (image.width < 0 || image.height < 0) {
        const uint32_t count = buffer ? std::min(*size, image.size) : image.size;
        if (buffer) std::memcpy(buffer, host, count);
        *size = count;
        return S_OK;
    }

    const uint64_t lineBytes = uint64_t(uint32_t(image.width)) * ((d.bitsPerPixel + 7) / 8);
    const uint64_t imageBytes = lineBytes * uint32_t(image.height);
    if (imageBytes > UINT32_MAX) return E_FAIL;
    if (!buffer || *size < imageBytes) {
        *size = uint32_t(imageBytes);
        return E_OUTOFMEMORY;
    }
    const bool whole = image.pitch % 4 == 0;
    const uint64_t stride = (uint64_t(image.pitch) + 3) & ~uint64_t(3);
    const uint64_t readBytes =
        whole || image.height == 0 ? imageBytes : stride * (uint32_t(image.height) - 1) + lineBytes;
    if (image.size != 0 && readBytes > image.size) return E_FAIL;  // never past the application's buffer
    auto *out = static_cast<uint8_t *>(buffer);
    if (whole) {
        std::memcpy(out, host, imageBytes);
    } else {
        for (uint32_t y = 0; y < uint32_t(image.height); ++y)
            std::memcpy(out + y * lineBytes, host + y * stride, lineBytes);
    }
    *size = uint32_t(imageBytes);
    return S_OK;
}

}  // namespace korvo
