/*
 * Creates a DirectDraw overlay as a capture destination and places it on the screen. CreateOverlay
 * opens DirectDraw for the chosen device, then creates the primary surface and a video-memory
 * overlay in UYVY, YUY2 or an RGB bit depth, and hands the overlay to SetSurface. UpdateOverlay
 * stores the source and target rectangles and the visibility under placeLock_, and Place applies
 * them with the destination colour key. OnFrame applies the placement again before each frame's
 * base handling.
 */
#include "capture/dd_overlay_dest.h"

#include <korvo_wire/surfaces.h>

namespace korvo {
namespace {

constexpr uint32_t kOverlayCaps = DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY;
constexpr uint32_t kShowKeyed = DDOVER_SHOW | DDOVER_KEYDESTOVERRIDE;
// Keeps the low 24 bits of the key, its RGB part.
constexpr uint32_t kRgbMask = 0xFFFFFF;

}  // namespace

CDDOverlayDest::CDDOverlayDest(const GUID *device, DirectDrawCreateExFunction createDirectDraw)
    : device_(device ? *device : GUID{}), createDirectDraw_(createDirectDraw) {}

HRESULT CDDOverlayDest::CreateOverlay(int32_t width, int32_t height, int32_t format, int32_t colourKey) {
    // The sizes and key are stored even when the checks below fail.
    width_ = width;
    height_ = height;
    colourKey_ = uint32_t(colourKey) & kRgbMask;
    if (!createDirectDraw_ || width <= 0 || height <= 0) return E_FAIL;
    ComPtr<IDirectDraw7> directDraw;
    if (HRESULT hr = createDirectDraw_(&device_, directDraw.put_void(), &IID_IDirectDraw7, nullptr); Failed(hr))
        return hr;
    // Normal cooperative level with no window handle, so the display mode is not taken over.
    if (HRESULT hr = directDraw->SetCooperativeLevel(0, DDSCL_NORMAL); Failed(hr)) return hr;

    DDSURFACEDESC2 request{};
    request.dwSize = sizeof request;
    request.dwFlags = DDSD_CAPS;
    request.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    ComPtr<IDirectDrawSurface7> primary;
    if (HRESULT hr = directDraw->CreateSurface(&request, primary.put(), nullptr); Failed(hr)) return hr;

    // Reset, so that no field of the primary-surface request carries into the overlay request.
    request = {};
    request.dwSize = sizeof request;
    request.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    request.dwWidth = uint32_t(width);
    request.dwHeight = uint32_t(height);
    request.ddpfPixelFormat.dwSize = sizeof request.ddpfPixelFormat;
    request.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
    if (format == wire::kFormatUyvy)
        request.ddpfPixelFormat.dwFourCC = wire::kFourCcUyvy;
    else if (format == wire::kFormatYuy2)
        request.ddpfPixelFormat.dwFourCC = wire::kFourCcYuy2;
    else
        request.ddpfPixelFormat.dwRGBBitCount = uint32_t(format) & 0xFF;
    request.ddsCaps.dwCaps = kOverlayCaps;
    ComPtr<IDirectDrawSurface7> overlay;
    if (HRESULT hr = directDraw->CreateSurface(&request, overlay.put(), nullptr); Failed(hr)) return hr;

    // The primary is kept as IDirectDrawSurface because Place passes it as the overlay's
    // destination.
    auto primarySurface = QueryAs<IDirectDrawSurface>(primary.get(), IID_IDirectDrawSurface);
    if (!primarySurface) return E_NOINTERFACE;
    if (HRESULT hr = SetSurface(overlay.get(), 0, 0, width, height); Failed(hr)) return hr;
    // The members change only after every step has succeeded.
    directDraw_ = std::move(directDraw);
    primary_ = std::move(primarySurface);
    return S_OK;
}

HRESULT CDDOverlayDest::UpdateOverlay(const KvRect *target, const KvRect *source, int32_t show) {
    if (!target) return E_POINTER;
    platform::MutexLock guard(placeLock_);
    // Without a source rectangle, the whole overlay as sized by CreateOverlay is shown.
    source_ = source ? *source : KvRect{0, 0, width_, height_};
    target_ = *target;
    show_ = show != 0;
    return Place();
}

HRESULT CDDOverlayDest::Place() {
    if (!surface_ || !primary_) return E_FAIL;
    // Hiding passes no rectangles and no effects.
    if (!show_) return surface_->UpdateOverlay(nullptr, primary_.get(), nullptr, DDOVER_HIDE, nullptr);
    DDOVERLAYFX effects{};
    effects.dwSize = sizeof effects;
    // The low and high key values are equal, so exactly one colour of the primary lets the overlay
    // show through.
    effects.dckDestColorkey = {colourKey_, colourKey_};
    // DDOVER_KEYDESTOVERRIDE takes the key from the effects instead of from the primary surface.
    return surface_->UpdateOverlay(&source_, primary_.get(), &target_, kShowKeyed, &effects);
}

HRESULT CDDOverlayDest::OnFrame(IUnknown *info, int32_t *result) {
    {
        platform::MutexLock guard(placeLock_);
        // The result is not checked, so a failed placement does not stop the frame from being
        // handled.
        Place();
    }
    return CDDDest::OnFrame(info, result);
}

}  // namespace korvo
