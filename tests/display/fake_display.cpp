/*
 * Implements COM-style fake DirectDraw objects for tests. FakeDirectDraw::Create stands in for the
 * DirectDraw creation call and hands out the static `current` instance, whose CreateSurface makes
 * a FakeSurface for each request and records the request. Each FakeSurface owns a pitch × height
 * byte buffer that Lock exposes and Unlock releases; it counts successful locks and unlocks and
 * records lock flags and overlay updates for the test to inspect. Surfaces delete themselves when
 * their reference count reaches zero, but FakeDirectDraw::Release never deletes, and its
 * destructor drops the one reference it keeps on each surface it made. A test must set `current`
 * before Create is called.
 */
#include "fake_display.h"

#include <cstring>

namespace korvo::test {
namespace {

// Compares GUIDs byte by byte, so two GUIDs are equal only when all their bytes match.
bool Same(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

FakeSurface::FakeSurface(const DDPIXELFORMAT &format, uint32_t caps, uint32_t width, uint32_t height, uint32_t pitch)
    : format_(format), caps_(caps), width_(width), height_(height), pitch_(pitch), memory_(size_t(pitch) * height) {}

// IDirectDrawSurface7 and IUnknown both answer with the IDirectDrawSurface7 base pointer, and
// IDirectDrawSurface answers with the other base. The two casts give different addresses because
// the class inherits both interfaces. Any other interface clears *object and returns without
// adding a reference.
HRESULT FakeSurface::QueryInterface(const GUID &iid, void **object) {
    if (Same(iid, IID_IDirectDrawSurface7) || Same(iid, IID_IUnknown))
        *object = static_cast<IDirectDrawSurface7 *>(this);
    else if (Same(iid, IID_IDirectDrawSurface))
        *object = static_cast<IDirectDrawSurface *>(this);
    else {
        *object = nullptr;
        return KV_E_NOINTERFACE;
    }
    // Each successful query adds one reference, which the caller must Release.
    AddRef();
    return DD_OK;
}

// The decrement and the read happen as one atomic step, so only the call that brings the count to
// zero deletes; `this` must not be used after that.
uint32_t FakeSurface::Release() {
    const uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT FakeSurface::GetCaps(DDSCAPS *caps) {
    caps->dwCaps = caps_;
    return DD_OK;
}

// Only the first caps word is filled; the three further DDSCAPS2 words are zeroed.
HRESULT FakeSurface::GetCaps(DDSCAPS2 *caps) {
    *caps = {caps_, 0, 0, 0};
    return DD_OK;
}

HRESULT FakeSurface::GetPixelFormat(DDPIXELFORMAT *format) {
    *format = format_;
    return DD_OK;
}

HRESULT FakeSurface::Lock(RECT *area, DDSURFACEDESC *description, uint32_t flags, void *) {
    // Only whole-surface locks are accepted, with an old-style description whose dwSize is set. A
    // non-null area is refused, not ignored.
    if (area || !description || description->dwSize != sizeof *description) return DDERR_INVALIDPARAMS;
    // refuseLock lets a test make every Lock fail as busy, without touching the lock state or the
    // counters.
    if (refuseLock) return DDERR_SURFACEBUSY;
    // A second Lock before Unlock is refused, so `locks` counts only locks that took effect.
    if (locked_) return DDERR_SURFACEBUSY;
    locked_ = true;
    ++locks;
    lastLockFlags = flags;
    // Only these four fields are written; the caller's other fields, the pixel format among them,
    // stay as they were.
    description->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_LPSURFACE;
    description->dwWidth = width_;
    description->dwHeight = height_;
    description->lPitch = int32_t(pitch_);
    description->lpSurface = memory_.data();
    return DD_OK;
}

HRESULT FakeSurface::Unlock(void *) {
    // Unlock without a matching Lock fails and leaves `unlocks` unchanged.
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    ++unlocks;
    return DD_OK;
}

HRESULT FakeSurface::UpdateOverlay(RECT *source, IDirectDrawSurface *, RECT *targetArea, uint32_t flags,
                                   DDOVERLAYFX *effects) {
    // Null arguments stay empty optionals in the record, so a test can tell an omitted rectangle
    // or effects block from a given one. The target surface is not recorded.
    OverlayUpdate update{};
    if (source) update.source = *source;
    if (targetArea) update.target = *targetArea;
    update.flags = flags;
    if (effects) update.destKey = effects->dckDestColorkey;
    updates.push_back(update);
    return DD_OK;
}

// Null until a test points it at its own object; Create refuses while it is null.
FakeDirectDraw *FakeDirectDraw::current = nullptr;

HRESULT FakeDirectDraw::Create(GUID *, void **directDraw, const GUID *iid, IUnknown *) {
    // Only IID_IDirectDraw7 is accepted; the device GUID and the outer unknown are ignored.
    if (!current || !Same(*iid, IID_IDirectDraw7)) return DDERR_INVALIDPARAMS;
    return current->QueryInterface(*iid, directDraw);
}

FakeDirectDraw::~FakeDirectDraw() {
    // Each surface in `made` still carries the reference it was created with, and only that one is
    // dropped here. A surface the code under test still holds lives until its last Release.
    for (FakeSurface *surface : made) surface->Release();
}

HRESULT FakeDirectDraw::QueryInterface(const GUID &iid, void **object) {
    // Unlike FakeSurface::QueryInterface, an unknown interface leaves *object untouched.
    if (!Same(iid, IID_IDirectDraw7) && !Same(iid, IID_IUnknown)) return KV_E_NOINTERFACE;
    *object = static_cast<IDirectDraw7 *>(this);
    AddRef();
    return DD_OK;
}

// The request is recorded first, so it is kept even if the returned surface is never used.
HRESULT FakeDirectDraw::CreateSurface(DDSURFACEDESC2 *description, IDirectDrawSurface7 **surface, IUnknown *) {
    requests.push_back(*description);
    // A zero width or height means 64 by 48 here. For example, a 0 × 0 request gives a 64 × 48
    // surface with a pitch of 256 bytes and a 12 288-byte buffer.
    const uint32_t width = description->dwWidth ? description->dwWidth : 64;
    const uint32_t height = description->dwHeight ? description->dwHeight : 48;
    // Every surface gets this 32-bit RGB format whatever format was requested; only the caps and
    // the size come from the request.
    DDPIXELFORMAT format{sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
    // The pitch is four bytes a pixel with no padding.
    auto *made = new FakeSurface(format, description->ddsCaps.dwCaps, width, height, width * 4);
    this->made.push_back(made);
    made->AddRef();  // the caller's
    *surface = made;
    return DD_OK;
}

HRESULT FakeDirectDraw::SetCooperativeLevel(HWND window, uint32_t flags) {
    // Every call is accepted and recorded in order, whatever the flags.
    cooperativeLevels.emplace_back(window, flags);
    return DD_OK;
}

}  // namespace korvo::test
