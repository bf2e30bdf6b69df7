/*
 * Implements the DirectDraw-surface destination. SetSurface derives the descriptor from the
 * surface's caps and pixel format. LockMemory locks the whole surface on the first of nested calls
 * and records its address, pitch and byte size. For a board lock, PrepareForBoard then makes that
 * memory reachable, either by one physical address or by a paged board buffer. UnlockMemory counts
 * down, and only the last call drops the buffer, board and owner and unlocks the surface.
 * SetParams sends the updated descriptor, with the buffer's id, to the connected slot, with
 * descriptor and lock state all under descriptorLock_.
 */
#include "capture/dd_dest.h"

#include "board/buffer_interfaces.h"
#include "capture/dest_duplicate.h"
#include "capture/display_descriptor.h"
#include "capture/image_copy.h"
#include "core/debug_print.h"
#include "driver/device_memory.h"

#include <algorithm>
#include <cstring>

namespace korvo {
namespace {

// DDLOCK_WAIT retries while the surface is busy instead of failing; DDLOCK_NOSYSLOCK avoids
// holding the system lock for as long as the surface stays locked.
constexpr uint32_t kLockWholeSurface = DDLOCK_WAIT | DDLOCK_NOSYSLOCK;

// Compares COM identities: two interface pointers belong to one object when both yield the same
// IUnknown pointer.
bool SameObject(IUnknown *a, IUnknown *b) {
    return QueryAs<IUnknown>(a, IID_IUnknown).get() == QueryAs<IUnknown>(b, IID_IUnknown).get();
}

}  // namespace

// Starts from an empty descriptor, which SetSurface fills in.
CDDDest::CDDDest() : CDestBase(wire::DestDescriptor{}) {}

HRESULT CDDDest::SetSurface(IUnknown *surface, int32_t x, int32_t y, int32_t width, int32_t height) {
    // A surface that does not answer IDirectDrawSurface is refused before any state changes.
    auto ddSurface = QueryAs<IDirectDrawSurface>(surface, IID_IDirectDrawSurface);
    if (!ddSurface) return E_NOINTERFACE;
    DDSCAPS caps{};
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    // Both queries run before the lock is taken, so a failure leaves the descriptor and the
    // surface as they were.
    if (HRESULT hr = ddSurface->GetCaps(&caps); Failed(hr)) return hr;
    if (HRESULT hr = ddSurface->GetPixelFormat(&format); Failed(hr)) return hr;
    platform::MutexLock guard(descriptorLock_);
    descriptor_ = SurfaceDescriptor(format, caps, x, y, width, height);
    surface_ = std::move(ddSurface);
    return S_OK;
}

HRESULT CDDDest::SetParams(int32_t originX, int32_t originY, int32_t width, int32_t height) {
    platform::MutexLock guard(descriptorLock_);
    SetDisplayParams(descriptor_, originX, originY, width, height);
    // Works on a copy, so the memory id goes only into what is sent and not into the stored
    // descriptor.
    wire::DestDescriptor sent = descriptor_;
    sent.memoryId = BoardBufferIdOf(memoryObject_.get());
    int32_t slot = -1;
    GetConnectedSlot(&slot);
    return UpdateConnectedSurface(owner_.get(), slot, sent);
}

HRESULT CDDDest::LockMemory(IUnknown *owner, uint32_t flags) {
    // A destination without a surface cannot be locked at all.
    if (!surface_) return E_FAIL;
    platform::MutexLock guard(descriptorLock_);
    // Only the first of nested locks locks the surface; later calls reuse the address, pitch and
    // size recorded then.
    const bool first = lockCount_ == 0;
    if (first) {
        DDSURFACEDESC locked{};
        locked.dwSize = sizeof locked;
        if (HRESULT hr = surface_->Lock(nullptr, &locked, kLockWholeSurface, nullptr); Failed(hr)) return hr;
        descriptor_.buffers[0].hostAddress = reinterpret_cast<uintptr_t>(locked.lpSurface);
        // Every buffer record gets the locked pitch, but only buffer 0 gets the address.
        for (wire::BufferRecord &record : descriptor_.buffers) record.pitch = uint32_t(locked.lPitch);
        // Example: a pitch of 2560 bytes and a height of 480 give 1228800 bytes.
        surfaceBytes_ = uint32_t(locked.lPitch) * locked.dwHeight;
    }
    // The board preparation runs once per lock period: only when the board flag is asked for and
    // is not yet in lockFlags_.
    if ((flags & kLockForBoard) && !(lockFlags_ & kLockForBoard)) {
        if (HRESULT hr = PrepareForBoard(owner, surfaceBytes_); Failed(hr)) {
            // Undoes this call's own surface lock, so a failed first lock leaves nothing locked;
            // the count has not been raised yet.
            if (first) surface_->Unlock(nullptr);
            return hr;
        }
    } else if ((flags & kLockForBoard) && board_ && !SameObject(owner, board_.get())) {
        // The memory is described to one board only; another one would get the first one's ids.
        return E_FAIL;
    }
    // The count and flags change only after every step above has succeeded.
    ++lockCount_;
    // kLocked is set on each success, so lockFlags_ stays nonzero for as long as the count does.
    lockFlags_ |= flags | kLocked;
    // A null owner keeps the previous owner.
    if (owner) owner_ = ComPtr<IUnknown>::Share(owner);
    return S_OK;
}

HRESULT CDDDest::PrepareForBoard(IUnknown *owner, uint32_t surfaceBytes) {
    // Works on buffer 0 only, whose address LockMemory has just recorded.
    wire::BufferRecord &image = descriptor_.buffers[0];
    void *host = reinterpret_cast<void *>(uintptr_t(image.hostAddress));
    if (!host || surfaceBytes == 0) return E_FAIL;
    if (descriptor_.memoryKind == wire::kMemoryContiguous) {
        // Display memory: one physical range, told to the DSP by its address.
        uint32_t physical = 0, bytesLeft = 0;
        // A negative height counts as 0 and so fails; the 64-bit product catches a pitch × height
        // that does not fit in 32 bits.
        const uint64_t length = uint64_t(image.pitch) * uint32_t(std::max(image.height, 0));
        if (length == 0 || length > UINT32_MAX ||
            Failed(DeviceMemory().TranslateUserRange(host, uint32_t(length), &physical, &bytesLeft)))
            return E_FAIL;
        image.physAddress = physical;
        // The size recorded is the locked surface's pitch × height, not pitch × the image's
        // height.
        image.size = surfaceBytes;
        return S_OK;
    }
    // Any other memory kind cannot be made reachable by the board.
    if (descriptor_.memoryKind != wire::kMemoryPageable) return E_FAIL;
    // System memory: its pages are locked and described by a page table, as an application's
    // buffer is.
    auto board = QueryAs<IBaseDevice5>(owner, IID_IBaseDevice5);
    if (!board) return E_NOINTERFACE;
    ComPtr<IUnknown> memory;
    // On failure board_ and memoryObject_ keep their previous values.
    if (HRESULT hr = board->AllocPagedBuffer(host, surfaceBytes, memory.put()); Failed(hr)) return hr;
    // Locking wrote the page list into the surface's first words, word 0 being its own address.
    std::memcpy(&image.physAddress, host, sizeof image.physAddress);
    image.size = surfaceBytes;
    DebugPrint("********** memory ID == %08x phys addr %08x\n", BoardBufferIdOf(memory.get()), image.physAddress);
    // Both are kept until the last UnlockMemory; a later board lock from another owner is checked
    // against board_.
    board_ = std::move(board);
    memoryObject_ = std::move(memory);
    return S_OK;
}

HRESULT CDDDest::UnlockMemory() {
    platform::MutexLock guard(descriptorLock_);
    // An unlock without a matching lock is ignored instead of wrapping the count below zero.
    if (lockCount_ == 0) return S_OK;
    if (--lockCount_ > 0) return S_OK;
    memoryObject_.reset();  // unlocks the pages and frees the page table
    board_.reset();
    owner_.reset();
    lockFlags_ = 0;
    // The surface is unlocked last, after the board buffer over its memory has been released.
    return surface_->Unlock(nullptr);
}

HRESULT CDDDest::GetData(uint32_t *size, void *buffer) {
    wire::DestDescriptor d;
    // Copies the image out from a snapshot of the descriptor taken by GetDescriptor.
    GetDescriptor(&d);
    return CopyImageOut(d, size, buffer);
}

HRESULT CDDDest::GetMemoryObject(IUnknown **memory) {
    if (!memory) return E_POINTER;
    platform::MutexLock guard(descriptorLock_);
    *memory = ComPtr<IUnknown>(memoryObject_).detach();
    return S_OK;
}

HRESULT CDDDest::Duplicate(IUnknown **copy) {
    if (!copy) return E_POINTER;
    // The duplicate is built over this destination, and the caller receives it through its
    // IUnknown.
    auto duplicate = ComPtr<IDestinationDescriptor5>::Share(new CDestDuplicate(this));
    return duplicate->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(copy));
}

}  // namespace korvo
