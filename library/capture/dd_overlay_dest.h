// CDDOverlayDest: a display destination over an overlay the library makes on the display, a
// picture shown over the screen in a rectangle of it, scaled. Where and whether it shows is
// kept here and given to the overlay again with every frame, so that the frame just written
// is what shows.
#pragma once

#include "capture/dd_dest.h"
#include "core/destination_interfaces.h"

namespace korvo {

class CDDOverlayDest final : public ComExtends<CDDDest, Implements<IOverlay, IID_IOverlay>> {
public:
    // `device` null: the default display. `createDirectDraw` null: DirectDraw is missing.
    CDDOverlayDest(const GUID *device, DirectDrawCreateExFunction createDirectDraw);

    HRESULT CreateOverlay(int32_t width, int32_t height, int32_t format, int32_t colourKey) override;
    HRESULT UpdateOverlay(const KvRect *target, const KvRect *source, int32_t show) override EXCLUDES(placeLock_);
    HRESULT OnFrame(IUnknown *info, int32_t *result) override EXCLUDES(placeLock_);

private:
    ~CDDOverlayDest() override = default;
    // Gives the kept place to the overlay surface.
    HRESULT Place() REQUIRES(placeLock_);

    GUID device_;
    DirectDrawCreateExFunction createDirectDraw_;
    // Set once by CreateOverlay, before the destination is shared (the overlay surface
    // itself is CDDDest's).
    ComPtr<IDirectDraw7> directDraw_;
    ComPtr<IDirectDrawSurface> primary_;
    int32_t width_ = 0, height_ = 0;
    uint32_t colourKey_ = 0;  // 24-bit RGB

    // Guards the place; held while it is given to the overlay (the display's own locks under it).
    platform::Mutex placeLock_;
    KvRect source_ GUARDED_BY(placeLock_){};
    KvRect target_ GUARDED_BY(placeLock_){};
    bool show_ GUARDED_BY(placeLock_) = false;
};

}  // namespace korvo
