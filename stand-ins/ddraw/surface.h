// A surface of libddraw: an application's surface (memory no window shows by itself), an
// overlay (its own pixels, shown on a display in a window of its own at the overlay's place,
// scaled, where the screen has its colour key) or the primary surface (the screen). Every surface is system memory, and
// says so even when video memory was asked for, as a display without video memory would: the board reaches it through a
// page table.
#pragma once

#include "ddraw.h"
#include "mapped_memory.h"
#include "overlay_window.h"
#include "pixels.h"
#include "screen.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace ddraw {

class Surface final : public IDirectDrawSurface7, public IDirectDrawSurface {
public:
    // A new surface with one reference, as `request` (its caps, size and pixel format) asks.
    static HRESULT Create(const DDSURFACEDESC2 &request, IDirectDrawSurface7 **surface);

    HRESULT QueryInterface(const GUID &iid, void **object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    HRESULT GetCaps(DDSCAPS *caps) override;
    HRESULT GetCaps(DDSCAPS2 *caps) override;
    HRESULT GetColorKey(uint32_t which, DDCOLORKEY *key) override;
    HRESULT GetPixelFormat(DDPIXELFORMAT *format) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC *description) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC2 *description) override;
    HRESULT Lock(RECT *area, DDSURFACEDESC *description, uint32_t flags, void *event) override;
    HRESULT Lock(RECT *area, DDSURFACEDESC2 *description, uint32_t flags, void *event) override;
    HRESULT Unlock(void *memory) override;
    HRESULT Unlock(RECT *area) override;
    HRESULT UpdateOverlay(RECT *source, IDirectDrawSurface *target, RECT *targetArea, uint32_t flags,
                          DDOVERLAYFX *effects) override;
    HRESULT UpdateOverlay(RECT *source, IDirectDrawSurface7 *target, RECT *targetArea, uint32_t flags,
                          DDOVERLAYFX *effects) override;

private:
    enum class Kind { kApplication, kOverlay, kPrimary };

    Surface(Kind kind, uint32_t caps, const PixelLayout &layout, uint32_t width, uint32_t height, size_t pitch);
    ~Surface();
    bool AllocateMemory();

    template <typename Description>
    void Describe(Description &description, bool withMemory) const;
    template <typename Description>
    HRESULT LockWith(RECT *area, Description *description);
    HRESULT UnlockSurface();
    HRESULT Overlay(RECT *source, bool hasTarget, RECT *targetArea, uint32_t flags, DDOVERLAYFX *effects);
    // Draws the overlay in its window; called with lock_ held.
    void Present();

    std::atomic<uint32_t> references_{1};
    const Kind kind_;
    const uint32_t caps_;
    const PixelLayout layout_;
    const uint32_t width_, height_;
    const size_t pitch_;
    uint8_t *memory_ = nullptr;
    std::unique_ptr<MappedMemory> own_;      // application surfaces and overlays
    std::shared_ptr<Screen> screen_;         // the primary surface
    std::unique_ptr<OverlayWindow> window_;  // an overlay on a display

    std::mutex lock_;  // guards what follows; taken before the screen's and the connection's
    bool locked_ = false;
    bool shown_ = false;
    RECT source_{}, target_{};
    std::optional<DDCOLORKEY> colourKey_;
    bool keyed_ = false;  // the last update keys the overlay against the screen
};

}  // namespace ddraw
