// CDDDest: a destination the board writes straight into a DirectDraw surface: an
// application's surface, an overlay or the screen. Its descriptor follows the surface's pixel
// format and memory; the surface stays locked from the first LockMemory (the connection) to
// the matching last UnlockMemory, so that a duplicate and its base share one lock.
#pragma once

#include "capture/dest_base.h"
#include "core/device_interfaces.h"

#include <ddraw.h>

namespace korvo {

class CDDDest : public CDestBase {
public:
    CDDDest();

    // Takes the surface (it must answer IDirectDrawSurface) and describes it for a picture
    // of `width` × `height` at (x, y) of it.
    HRESULT SetSurface(IUnknown *surface, int32_t x, int32_t y, int32_t width, int32_t height)
        EXCLUDES(descriptorLock_);

    HRESULT SetParams(int32_t originX, int32_t originY, int32_t width, int32_t height) override
        EXCLUDES(descriptorLock_);
    HRESULT LockMemory(IUnknown *owner, uint32_t flags) override EXCLUDES(descriptorLock_);
    HRESULT UnlockMemory() override EXCLUDES(descriptorLock_);
    HRESULT GetData(uint32_t *size, void *buffer) override EXCLUDES(descriptorLock_);
    HRESULT GetMemoryObject(IUnknown **memory) override EXCLUDES(descriptorLock_);
    HRESULT Duplicate(IUnknown **copy) override;

protected:
    ~CDDDest() override = default;

    ComPtr<IDirectDrawSurface> surface_;  // set once, before the destination is shared

private:
    // Makes the locked surface's memory reachable by `owner`'s board.
    HRESULT PrepareForBoard(IUnknown *owner, uint32_t surfaceBytes) REQUIRES(descriptorLock_);

    uint32_t lockCount_ GUARDED_BY(descriptorLock_) = 0;
    uint32_t lockFlags_ GUARDED_BY(descriptorLock_) = 0;
    uint32_t surfaceBytes_ GUARDED_BY(descriptorLock_) = 0;  // pitch × the surface's height, while locked
    ComPtr<IUnknown> owner_ GUARDED_BY(descriptorLock_);     // the board's, given to LockMemory
    ComPtr<IBaseDevice5> board_ GUARDED_BY(descriptorLock_);
    ComPtr<IUnknown> memoryObject_ GUARDED_BY(descriptorLock_);  // the board buffer over system memory
};

}  // namespace korvo
