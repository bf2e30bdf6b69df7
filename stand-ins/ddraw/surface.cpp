/*
 * Makes and runs the three kinds of surface behind the DirectDraw surface interfaces. Create picks
 * the kind from the request's caps. Primary surfaces borrow the shared Screen's memory; the others
 * get mapped memory of their own, and overlays on a display also get an OverlayWindow. Lock hands
 * out the memory and marks the surface locked. Unlock clears that, tells the screen for a primary
 * surface and redraws a shown overlay. Overlay records an overlay's place, visibility and key, and
 * Present draws it into its window.
 */
#include "surface.h"

#include "same_guid.h"

#include <cstring>

namespace ddraw {
namespace {

// Only these caps carry over from a request. DDSCAPS_SYSTEMMEMORY is added to every surface, so a
// request for video memory is reported as system memory.
constexpr uint32_t kKindCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_OVERLAY | DDSCAPS_PRIMARYSURFACE;

size_t PitchOf(const PixelLayout &layout, uint32_t width) {
    // Rows are rounded up to 4 bytes: width 3 at 3 bytes per pixel gives 12.
    return (size_t(width) * layout.BytesPerPixel() + 3) & ~size_t(3);
}

bool Inside(const RECT &r, uint32_t width, uint32_t height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= int32_t(width) &&
           r.bottom <= int32_t(height);
}

bool NotEmpty(const RECT &r) { return r.left < r.right && r.top < r.bottom; }

// The format a surface takes when the request names none: the screen's.
PixelLayout ScreenLayout() {
    if (Connection *connection = Connection::Get()) return connection->ScreenLayout();
    return *RgbLayout(32);
}

}  // namespace

HRESULT Surface::Create(const DDSURFACEDESC2 &request, IDirectDrawSurface7 **surface) {
    if (!surface) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    // The pointer is cleared before this, so every failure leaves the caller's pointer null.
    if (request.dwSize != sizeof request) return DDERR_INVALIDPARAMS;
    const uint32_t asked = (request.dwFlags & DDSD_CAPS) ? request.ddsCaps.dwCaps : 0;
    const uint32_t caps = (asked & kKindCaps) | DDSCAPS_SYSTEMMEMORY;

    Surface *made = nullptr;
    // The primary bit wins over any other kind asked for alongside it.
    if (asked & DDSCAPS_PRIMARYSURFACE) {
        std::shared_ptr<Screen> screen = Screen::Get();
        if (!screen) return DDERR_OUTOFMEMORY;
        made = new Surface(Kind::kPrimary, caps, screen->Layout(), screen->Width(), screen->Height(), screen->Pitch());
        made->screen_ = std::move(screen);
        made->memory_ = made->screen_->Data();
    } else {
        // Width and height must both be given and lie between 1 and 16384.
        const bool sized = (request.dwFlags & DDSD_WIDTH) && (request.dwFlags & DDSD_HEIGHT) && request.dwWidth > 0 &&
                           request.dwHeight > 0 && request.dwWidth <= 16384 && request.dwHeight <= 16384;
        const bool overlay = asked & DDSCAPS_OVERLAY;
        // An overlay must say what it holds; an application's surface may take the screen's format.
        if (!sized || (overlay && !(request.dwFlags & DDSD_PIXELFORMAT))) return DDERR_INVALIDPARAMS;
        std::optional<PixelLayout> layout =
            (request.dwFlags & DDSD_PIXELFORMAT) ? LayoutOf(request.ddpfPixelFormat) : ScreenLayout();
        if (!layout) return DDERR_INVALIDPIXELFORMAT;
        made =
            new Surface(overlay ? Kind::kOverlay : Kind::kApplication, overlay ? caps : caps | DDSCAPS_OFFSCREENPLAIN,
                        *layout, request.dwWidth, request.dwHeight, PitchOf(*layout, request.dwWidth));
        if (!made->AllocateMemory()) {
            // Dropping the single reference deletes the half-made surface.
            made->Release();
            return DDERR_OUTOFMEMORY;
        }
    }
    *surface = made;
    return DD_OK;
}

Surface::Surface(Kind kind, uint32_t caps, const PixelLayout &layout, uint32_t width, uint32_t height, size_t pitch)
    : kind_(kind), caps_(caps), layout_(layout), width_(width), height_(height), pitch_(pitch) {}

bool Surface::AllocateMemory() {
    own_ = MappedMemory::Allocate(pitch_ * height_);
    if (!own_) return false;
    memory_ = own_->Data();
    if (kind_ == Kind::kOverlay)
        if (Connection *connection = Connection::Get()) window_ = std::make_unique<OverlayWindow>(*connection);
    return true;
}

Surface::~Surface() {
    // A primary surface released while locked gives its lock back to the screen.
    if (screen_ && locked_) screen_->Unlocked();
}

HRESULT Surface::QueryInterface(const GUID &iid, void **object) {
    if (!object) return DDERR_INVALIDPARAMS;
    // IUnknown gets the IDirectDrawSurface7 pointer, so both give the same identity. Every success
    // adds a reference.
    if (SameGuid(iid, kIidUnknown) || SameGuid(iid, IID_IDirectDrawSurface7))
        *object = static_cast<IDirectDrawSurface7 *>(this);
    else if (SameGuid(iid, IID_IDirectDrawSurface))
        *object = static_cast<IDirectDrawSurface *>(this);
    else {
        *object = nullptr;
        return KV_E_NOINTERFACE;
    }
    AddRef();
    return DD_OK;
}

// fetch_add returns the earlier count, hence the + 1.
uint32_t Surface::AddRef() { return references_.fetch_add(1) + 1; }

uint32_t Surface::Release() {
    // The count left is taken before any delete, so no member is read afterwards.
    const uint32_t left = references_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

template <typename Description>
void Surface::Describe(Description &description, bool withMemory) const {
    // Works for either description structure: each is zeroed and given its own size. The memory
    // pointer is added only for a lock.
    std::memset(&description, 0, sizeof description);
    description.dwSize = sizeof description;
    description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    description.dwWidth = width_;
    description.dwHeight = height_;
    description.lPitch = int32_t(pitch_);
    description.ddpfPixelFormat = PixelFormatOf(layout_);
    description.ddsCaps.dwCaps = caps_;
    if (withMemory) {
        description.dwFlags |= DDSD_LPSURFACE;
        description.lpSurface = memory_;
    }
}

HRESULT Surface::GetCaps(DDSCAPS *caps) {
    if (!caps) return DDERR_INVALIDPARAMS;
    caps->dwCaps = caps_;
    return DD_OK;
}

HRESULT Surface::GetCaps(DDSCAPS2 *caps) {
    if (!caps) return DDERR_INVALIDPARAMS;
    *caps = {caps_, 0, 0, 0};
    return DD_OK;
}

HRESULT Surface::GetColorKey(uint32_t which, DDCOLORKEY *key) {
    // Only the destination overlay key is kept, set by an UpdateOverlay with
    // DDOVER_KEYDESTOVERRIDE. lock_ is taken because that update writes the key.
    if (!key || which != DDCKEY_DESTOVERLAY) return DDERR_INVALIDPARAMS;
    std::lock_guard guard(lock_);
    if (!colourKey_) return DDERR_NOCOLORKEY;
    *key = *colourKey_;
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(DDPIXELFORMAT *format) {
    if (!format) return DDERR_INVALIDPARAMS;
    *format = PixelFormatOf(layout_);
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC *description) {
    if (!description || description->dwSize != sizeof *description) return DDERR_INVALIDPARAMS;
    Describe(*description, false);
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC2 *description) {
    if (!description || description->dwSize != sizeof *description) return DDERR_INVALIDPARAMS;
    Describe(*description, false);
    return DD_OK;
}

template <typename Description>
HRESULT Surface::LockWith(RECT *area, Description *description) {
    // Only whole-surface locks are taken: any area is refused, and the flags and event are not
    // used.
    if (area || !description || description->dwSize != sizeof *description) return DDERR_INVALIDPARAMS;
    std::lock_guard guard(lock_);
    // A second lock before the unlock is refused, since each surface has one lock flag.
    if (locked_) return DDERR_SURFACEBUSY;
    locked_ = true;
    if (screen_) screen_->Locked();
    Describe(*description, true);
    return DD_OK;
}

HRESULT Surface::Lock(RECT *area, DDSURFACEDESC *description, uint32_t, void *) { return LockWith(area, description); }

HRESULT Surface::Lock(RECT *area, DDSURFACEDESC2 *description, uint32_t, void *) { return LockWith(area, description); }

HRESULT Surface::UnlockSurface() {
    std::lock_guard guard(lock_);
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    if (screen_) screen_->Unlocked();
    // A shown overlay is redrawn so that what was written during the lock appears.
    if (shown_) Present();
    return DD_OK;
}

HRESULT Surface::Unlock(void *) { return UnlockSurface(); }
HRESULT Surface::Unlock(RECT *) { return UnlockSurface(); }

HRESULT Surface::UpdateOverlay(RECT *source, IDirectDrawSurface *target, RECT *targetArea, uint32_t flags,
                               DDOVERLAYFX *effects) {
    // Only whether a target is given matters; the overlay is placed by targetArea, in screen
    // pixels.
    return Overlay(source, target != nullptr, targetArea, flags, effects);
}

HRESULT Surface::UpdateOverlay(RECT *source, IDirectDrawSurface7 *target, RECT *targetArea, uint32_t flags,
                               DDOVERLAYFX *effects) {
    return Overlay(source, target != nullptr, targetArea, flags, effects);
}

HRESULT Surface::Overlay(RECT *source, bool hasTarget, RECT *targetArea, uint32_t flags, DDOVERLAYFX *effects) {
    if (kind_ != Kind::kOverlay) return DDERR_NOTAOVERLAYSURFACE;
    if ((flags & DDOVER_SHOW) && (flags & DDOVER_HIDE)) return DDERR_INVALIDPARAMS;
    std::lock_guard guard(lock_);
    // Hiding is handled before the target checks, so it needs no target or area.
    if (flags & DDOVER_HIDE) {
        shown_ = false;
        if (window_) window_->Hide();
        return DD_OK;
    }
    if (!hasTarget || !targetArea || !NotEmpty(*targetArea)) return DDERR_INVALIDPARAMS;
    const RECT from = source ? *source : RECT{0, 0, int32_t(width_), int32_t(height_)};
    if (!Inside(from, width_, height_)) return DDERR_INVALIDPARAMS;
    if (flags & DDOVER_KEYDESTOVERRIDE) {
        if (!effects || effects->dwSize != sizeof *effects) return DDERR_INVALIDPARAMS;
        colourKey_ = effects->dckDestColorkey;
    }
    // This comes from this call's flags, so an update without the flag shows the overlay unkeyed,
    // while the stored key stays for GetColorKey.
    keyed_ = (flags & DDOVER_KEYDESTOVERRIDE) != 0;
    source_ = from;
    target_ = *targetArea;
    if (flags & DDOVER_SHOW) shown_ = true;
    // An update with neither SHOW nor HIDE moves and redraws an overlay already shown, and only
    // records the place for a hidden one.
    if (shown_) Present();
    return DD_OK;
}

void Surface::Present() {
    if (!window_) return;
    std::optional<uint32_t> key;
    // The key's low value, cut to 24 bits, is compared with the screen as 0xRRGGBB.
    if (keyed_ && colourKey_) key = colourKey_->dwColorSpaceLowValue & 0xFFFFFF;
    window_->Show({memory_, ptrdiff_t(pitch_), int32_t(width_), int32_t(height_), layout_}, source_, target_, key);
}

}  // namespace ddraw
