// The DirectDraw object and DirectDrawCreateEx, libddraw's entry: surfaces of the one display
// (the X server $DISPLAY names, or memory when there is none) and the display's mode.
#include "connection.h"
#include "same_guid.h"
#include "screen.h"
#include "surface.h"

#include <atomic>
#include <cstring>

namespace ddraw {
namespace {

// Answered whenever an outer object is passed: these objects cannot be aggregated.
constexpr HRESULT kNoAggregation = HRESULT(0x80040110);

class DirectDraw final : public IDirectDraw7 {
public:
    // Hands out the same object for IUnknown and IDirectDraw7 and adds a reference for the caller;
    // any other interface clears *object.
    HRESULT QueryInterface(const GUID &iid, void **object) override {
        if (!object) return DDERR_INVALIDPARAMS;
        if (!SameGuid(iid, kIidUnknown) && !SameGuid(iid, IID_IDirectDraw7)) {
            *object = nullptr;
            return KV_E_NOINTERFACE;
        }
        *object = static_cast<IDirectDraw7 *>(this);
        AddRef();
        return DD_OK;
    }
    uint32_t AddRef() override { return references_.fetch_add(1) + 1; }
    uint32_t Release() override {
        // fetch_sub returns the count before the decrement, so one less is what remains; the
        // private destructor leaves Release as the only way to delete.
        const uint32_t left = references_.fetch_sub(1) - 1;
        if (left == 0) delete this;
        return left;
    }

    HRESULT CreateSurface(DDSURFACEDESC2 *description, IDirectDrawSurface7 **surface, IUnknown *outer) override {
        if (outer) return kNoAggregation;
        if (!description) return DDERR_INVALIDPARAMS;
        return Surface::Create(*description, surface);
    }

    HRESULT GetDisplayMode(DDSURFACEDESC2 *description) override {
        // dwSize must match this record exactly, so a caller passing the smaller DDSURFACEDESC
        // size is refused.
        if (!description || description->dwSize != sizeof *description) return DDERR_INVALIDPARAMS;
        std::memset(description, 0, sizeof *description);
        description->dwSize = sizeof *description;
        description->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
        // Defaults describe a 32-bit RGB memory screen, replaced by the X screen's size and layout
        // when a display is open.
        PixelLayout layout = *RgbLayout(32);
        description->dwWidth = kMemoryScreenWidth;
        description->dwHeight = kMemoryScreenHeight;
        if (Connection *connection = Connection::Get()) {
            layout = connection->ScreenLayout();
            description->dwWidth = connection->ScreenWidth();
            description->dwHeight = connection->ScreenHeight();
        }
        // Rows are packed: a 1920-pixel-wide screen of 4 bytes per pixel gives a pitch of 7680.
        description->lPitch = int32_t(description->dwWidth * layout.BytesPerPixel());
        description->ddpfPixelFormat = PixelFormatOf(layout);
        return DD_OK;
    }

    // Only the normal level: libddraw never takes the screen over.
    HRESULT SetCooperativeLevel(HWND, uint32_t flags) override {
        return flags == DDSCL_NORMAL ? DD_OK : DDERR_UNSUPPORTED;
    }

private:
    ~DirectDraw() = default;
    // Starts at 1, the reference of whoever created the object.
    std::atomic<uint32_t> references_{1};
};

}  // namespace
}  // namespace ddraw

extern "C" __attribute__((visibility("default"))) HRESULT DirectDrawCreateEx(GUID *device, void **directDraw,
                                                                             const GUID *iid, IUnknown *outer) {
    using namespace ddraw;
    if (!directDraw) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (outer) return kNoAggregation;
    // One display only: the default one.
    if ((device && !SameGuid(*device, GUID{})) || !iid || !SameGuid(*iid, IID_IDirectDraw7)) return DDERR_INVALIDPARAMS;
    *directDraw = static_cast<IDirectDraw7 *>(new DirectDraw);
    return DD_OK;
}
