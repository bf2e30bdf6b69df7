// A DirectDraw of the test's own: surfaces that report the caps and pixel format a test gives
// them and keep a record of what the library asks of them (locks, overlay updates), and a
// DirectDraw object that records the surfaces it is asked for. For what the library sends to
// the display, which a real display does not tell.
#pragma once

#include <ddraw.h>

#include <atomic>
#include <optional>
#include <vector>

namespace korvo::test {

// One UpdateOverlay as the surface received it.
struct OverlayUpdate {
    std::optional<RECT> source;
    std::optional<RECT> target;
    uint32_t flags;
    std::optional<DDCOLORKEY> destKey;  // from the effects, when given
};

class FakeSurface final : public IDirectDrawSurface7, public IDirectDrawSurface {
public:
    // With one reference, which the caller owns. Memory of pitch × height bytes.
    FakeSurface(const DDPIXELFORMAT &format, uint32_t caps, uint32_t width, uint32_t height, uint32_t pitch);

    HRESULT QueryInterface(const GUID &iid, void **object) override;
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override;

    HRESULT GetCaps(DDSCAPS *caps) override;
    HRESULT GetCaps(DDSCAPS2 *caps) override;
    HRESULT GetColorKey(uint32_t, DDCOLORKEY *) override { return DDERR_NOCOLORKEY; }
    HRESULT GetPixelFormat(DDPIXELFORMAT *format) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC *) override { return DDERR_UNSUPPORTED; }
    HRESULT GetSurfaceDesc(DDSURFACEDESC2 *) override { return DDERR_UNSUPPORTED; }
    HRESULT Lock(RECT *area, DDSURFACEDESC *description, uint32_t flags, void *event) override;
    HRESULT Lock(RECT *, DDSURFACEDESC2 *, uint32_t, void *) override { return DDERR_UNSUPPORTED; }
    HRESULT Unlock(void *memory) override;
    HRESULT Unlock(RECT *) override { return DDERR_UNSUPPORTED; }
    HRESULT UpdateOverlay(RECT *source, IDirectDrawSurface *target, RECT *targetArea, uint32_t flags,
                          DDOVERLAYFX *effects) override;
    HRESULT UpdateOverlay(RECT *, IDirectDrawSurface7 *, RECT *, uint32_t, DDOVERLAYFX *) override {
        return DDERR_UNSUPPORTED;
    }

    uint8_t *Memory() { return memory_.data(); }
    uint32_t Pitch() const { return pitch_; }
    bool refuseLock = false;
    int locks = 0;    // successful ones
    int unlocks = 0;  // successful ones
    uint32_t lastLockFlags = 0;
    std::vector<OverlayUpdate> updates;

private:
    ~FakeSurface() = default;

    std::atomic<uint32_t> references_{1};
    DDPIXELFORMAT format_;
    uint32_t caps_, width_, height_, pitch_;
    std::vector<uint8_t> memory_;
    bool locked_ = false;
};

class FakeDirectDraw final : public IDirectDraw7 {
public:
    HRESULT QueryInterface(const GUID &iid, void **object) override;
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override { return --references_; }  // lives as long as the test's object

    HRESULT CreateSurface(DDSURFACEDESC2 *description, IDirectDrawSurface7 **surface, IUnknown *outer) override;
    HRESULT GetDisplayMode(DDSURFACEDESC2 *) override { return DDERR_UNSUPPORTED; }
    HRESULT SetCooperativeLevel(HWND window, uint32_t flags) override;

    // What the library asked for, in order, and the surfaces made for it (kept by the test).
    std::vector<DDSURFACEDESC2> requests;
    std::vector<FakeSurface *> made;
    std::vector<std::pair<HWND, uint32_t>> cooperativeLevels;
    ~FakeDirectDraw();

    // A DirectDrawCreateEx that answers `current` (with a reference added).
    static FakeDirectDraw *current;
    static HRESULT Create(GUID *device, void **directDraw, const GUID *iid, IUnknown *outer);

private:
    std::atomic<uint32_t> references_{1};
};

}  // namespace korvo::test
