/*
 * Implements the members every destination shares: descriptor reads and small edits under
 * descriptorLock_, the callback and listener bookkeeping under callbackLock_, and the connected
 * slot, surface id and rotation held as atomics. OnFrame is the frame path. It first rotates an
 * RGB32 image in place in the application's buffer when a rotation is set. It then runs every
 * listener from a snapshot, and last the application's callback, whose result is the frame's.
 */
#include "capture/dest_base.h"

#include "core/debug_print.h"

namespace korvo {

// Copies the whole descriptor under the lock, so a reader never sees a half-made update from the
// kinds of destination.
HRESULT CDestBase::GetDescriptor(wire::DestDescriptor *descriptor) {
    if (!descriptor) return E_POINTER;
    platform::MutexLock guard(descriptorLock_);
    *descriptor = descriptor_;
    return S_OK;
}

HRESULT CDestBase::SetCallback(ICallbackContainer *container) {
    // The new reference is taken before the lock, and the old container is swapped out into
    // `installed`. It is released when this returns, after the lock is given back. Null clears the
    // callback.
    auto installed = ComPtr<ICallbackContainer>::Share(container);
    platform::MutexLock guard(callbackLock_);
    std::swap(callback_, installed);
    return S_OK;
}

HRESULT CDestBase::SetConnectedSlot(int32_t slot) {
    connectedSlot_ = slot;
    return S_OK;
}

HRESULT CDestBase::GetConnectedSlot(int32_t *slot) {
    if (!slot) return E_POINTER;
    *slot = connectedSlot_;
    return S_OK;
}

HRESULT CDestBase::SetSurfaceId(uint32_t surfaceId) {
    lastSurfaceId_ = surfaceId;
    return S_OK;
}

HRESULT CDestBase::GetSurfaceId(uint32_t *surfaceId) {
    if (!surfaceId) return E_POINTER;
    *surfaceId = lastSurfaceId_;
    return S_OK;
}

HRESULT CDestBase::SetDestFlags(uint32_t flags) {
    platform::MutexLock guard(descriptorLock_);
    descriptor_.destFlags = flags;
    return S_OK;
}

HRESULT CDestBase::GetMemoryObject(IUnknown **memory) {
    if (!memory) return E_POINTER;
    *memory = nullptr;
    return S_OK;
}

HRESULT CDestBase::SetDestWords(uint16_t a, uint16_t b) {
    platform::MutexLock guard(descriptorLock_);
    descriptor_.destWordA = a;
    descriptor_.destWordB = b;
    return S_OK;
}

// Only 0, 90 and 270 are taken; 180 or any other angle fails and leaves the current rotation as it
// was.
HRESULT CDestBase::SetRotation(int32_t degrees) {
    switch (degrees) {
    case 0: hostTransform_ = kTransformNone; return S_OK;
    case 90: hostTransform_ = kTransformRotate90; return S_OK;
    case 270: hostTransform_ = kTransformRotate270; return S_OK;
    default: return E_FAIL;
    }
}

HRESULT CDestBase::AddListener(ICallbackContainer *listener, uint32_t *cookie) {
    if (!listener || !cookie) return E_POINTER;
    platform::MutexLock guard(callbackLock_);
    *cookie = nextCookie_++;
    listeners_.emplace(*cookie, ComPtr<ICallbackContainer>::Share(listener));
    return S_OK;
}

HRESULT CDestBase::RemoveListener(uint32_t cookie) {
    ComPtr<ICallbackContainer> removed;  // released after the lock is given back
    platform::MutexLock guard(callbackLock_);
    auto found = listeners_.find(cookie);
    if (found == listeners_.end()) return E_FAIL;
    removed = std::move(found->second);
    listeners_.erase(found);
    return S_OK;
}

HRESULT CDestBase::OnFrame(IUnknown *info, int32_t *result) {
    ApplyHostTransform(info);
    // Listeners may add or remove listeners while they run, so they run from a copy.
    std::vector<ComPtr<ICallbackContainer>> listeners;
    {
        platform::MutexLock guard(callbackLock_);
        for (const auto &[cookie, listener] : listeners_) listeners.push_back(listener);
    }
    for (const auto &listener : listeners) listener->Invoke(info, nullptr);

    platform::MutexLock guard(callbackLock_);
    // Kept alive here: the callback may install another one in its place.
    ComPtr<ICallbackContainer> callback = callback_;
    // A destination without a callback reports success and leaves *result untouched.
    return callback ? callback->Invoke(info, result) : S_OK;
}

void CDestBase::ApplyHostTransform(IUnknown *info) {
    // Read once, so the checks and the rotation use the same value even if SetRotation runs
    // meanwhile.
    const int32_t transform = hostTransform_;
    if (transform == kTransformNone) return;
    platform::MutexLock guard(descriptorLock_);
    if (descriptor_.formatCode != wire::kFormatRgb32) return;
    const wire::BufferRecord &image = descriptor_.buffers[0];
    // A width or height of -1 means the geometry comes from the source. The frame's info block
    // then supplies it, and without that block nothing is rotated.
    const bool takesFrameSize = image.width == -1 || image.height == -1;
    int64_t columns = image.width, rows = image.height;
    if (takesFrameSize) {
        auto frame = QueryAs<IDestCallbackInfo>(info, IID_IDestCallbackInfo);
        DestCallbackBlock block{};
        if (!frame || Failed(frame->GetInfo(&block))) return;
        if (image.width == -1) columns = block.width;
        if (image.height == -1) rows = block.height;
    }
    if (!image.hostAddress || columns <= 0 || rows <= 0) return;
    // Never past the application's buffer: its size, or the image it was made for.
    const uint64_t bytes = uint64_t(columns) * uint64_t(rows) * 4;
    // Worked: 640 × 480 RGB32 needs 1228800 bytes. With size 0 and a fixed geometry, that image
    // size is itself the capacity. With geometry from the frame and no size, the capacity is 0 and
    // the frame is left as it is.
    const uint64_t capacity = image.size ? image.size : takesFrameSize ? 0 : bytes;
    if (bytes > capacity) return;
    // A false return from RotatePixels is only printed; the frame still goes on to the listeners
    // and the callback.
    if (!RotatePixels(reinterpret_cast<void *>(uintptr_t(image.hostAddress)), uint32_t(columns), uint32_t(rows),
                      transform, transformScratch_))
        DebugPrint("Unrecognized host transform %d\n", transform);
}

}  // namespace korvo
