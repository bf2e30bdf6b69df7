// libddraw with no display: every surface is system memory of its kind and format, locked one
// at a time; the primary surfaces share one screen; an overlay keeps its colour key; requests
// it cannot meet are refused; GDI has no window to paint.
#include "capture/display_module.h"
#include "core/com.h"

#include <cstring>
#include <optional>

#include <gtest/gtest.h>

namespace {

using korvo::ComPtr;

// Each call asks LoadDisplayModule for the module and throws when there is none, which fails the
// test that called it.
const korvo::DisplayModule &Module() {
    const korvo::DisplayModule *module = korvo::LoadDisplayModule();
    if (!module) throw std::runtime_error("libddraw.so is not found");
    return *module;
}

// A null GUID asks for the one display. EXPECT is used rather than ASSERT because ASSERT cannot be
// used in a function that returns a value.
ComPtr<IDirectDraw7> Open() {
    ComPtr<IDirectDraw7> directDraw;
    EXPECT_EQ(Module().directDrawCreateEx(nullptr, directDraw.put_void(), &IID_IDirectDraw7, nullptr), DD_OK);
    return directDraw;
}

// DDSD_WIDTH and DDSD_HEIGHT are set only for a non-zero size, and DDSD_PIXELFORMAT only with a
// format. So 0 or nullopt leaves the choice to the library: a primary takes the screen's size, and
// a surface without a format takes the screen's format.
DDSURFACEDESC2 Request(uint32_t caps, uint32_t width, uint32_t height, std::optional<DDPIXELFORMAT> format) {
    DDSURFACEDESC2 request{};
    request.dwSize = sizeof request;
    request.dwFlags = DDSD_CAPS | (width ? DDSD_WIDTH : 0) | (height ? DDSD_HEIGHT : 0);
    request.dwWidth = width;
    request.dwHeight = height;
    request.ddsCaps.dwCaps = caps;
    if (format) {
        request.dwFlags |= DDSD_PIXELFORMAT;
        request.ddpfPixelFormat = *format;
    }
    return request;
}

// A FourCC pixel format. With code 0 and a bit count it asks for RGB of that depth, which the
// library reports back as DDPF_RGB.
DDPIXELFORMAT FourCc(uint32_t code, uint32_t bits = 0) {
    return {sizeof(DDPIXELFORMAT), DDPF_FOURCC, code, bits, 0, 0, 0, 0};
}
DDPIXELFORMAT Rgb32() { return {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0}; }

// One surface request, with what the surface must report once it is created and locked.
struct SurfaceCase {
    const char *name;
    DDSURFACEDESC2 request;
    uint32_t caps;  // as reported
    uint32_t width, height, pitch;
    uint32_t formatFlags, fourCC, bits, greenMask;
};

TEST(DirectDrawWithoutDisplay, SurfacesAreSystemMemoryOfTheirKindAndFormatLockedOneAtATime) {
    // The pitch is the width times the bytes per pixel in most cases (100×4 = 400, 64×2 = 128,
    // 1024×4 = 4096). The UYVY overlay 99 pixels wide gets 200, more than the 198 its pixels take.
    // Each case reports system memory, even when video memory was asked for.
    const SurfaceCase cases[] = {
        {"application, video memory asked", Request(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, 100, 50, Rgb32()),
         DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 100, 50, 400, DDPF_RGB, 0, 32, 0xFF00},
        {"application in the screen's format", Request(0, 101, 3, std::nullopt),
         DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 101, 3, 404, DDPF_RGB, 0, 32, 0xFF00},
        {"uyvy overlay", Request(DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY, 99, 20, FourCc(FOURCC_UYVY)),
         DDSCAPS_OVERLAY | DDSCAPS_SYSTEMMEMORY, 99, 20, 200, DDPF_FOURCC, FOURCC_UYVY, 16, 0},
        {"rgb overlay by bit count", Request(DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY, 64, 48, FourCc(0, 16)),
         DDSCAPS_OVERLAY | DDSCAPS_SYSTEMMEMORY, 64, 48, 128, DDPF_RGB, 0, 16, 0x07E0},
        {"primary", Request(DDSCAPS_PRIMARYSURFACE, 0, 0, std::nullopt), DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY,
         1024, 768, 4096, DDPF_RGB, 0, 32, 0xFF00},
    };
    ComPtr<IDirectDraw7> directDraw = Open();
    // Each case is copied because CreateSurface takes a non-const description.
    for (SurfaceCase c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IDirectDrawSurface7> surface;
        ASSERT_EQ(directDraw->CreateSurface(&c.request, surface.put(), nullptr), DD_OK);
        DDSCAPS2 caps{};
        ASSERT_EQ(surface->GetCaps(&caps), DD_OK);
        EXPECT_EQ(caps.dwCaps, c.caps);
        DDSURFACEDESC2 locked{};
        locked.dwSize = sizeof locked;
        ASSERT_EQ(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
        EXPECT_NE(locked.lpSurface, nullptr);
        EXPECT_EQ(locked.dwWidth, c.width);
        EXPECT_EQ(locked.dwHeight, c.height);
        EXPECT_EQ(uint32_t(locked.lPitch), c.pitch);
        EXPECT_EQ(locked.ddpfPixelFormat.dwFlags, c.formatFlags);
        EXPECT_EQ(locked.ddpfPixelFormat.dwFourCC, c.fourCC);
        EXPECT_EQ(locked.ddpfPixelFormat.dwRGBBitCount, c.bits);
        EXPECT_EQ(locked.ddpfPixelFormat.dwGBitMask, c.greenMask);
        // Writing pitch×height bytes shows that the whole locked buffer belongs to the surface.
        std::memset(locked.lpSurface, 0xA5, size_t(locked.lPitch) * locked.dwHeight);  // all of it is ours
        DDSURFACEDESC2 again{};
        again.dwSize = sizeof again;
        // A surface locks once at a time: a second Lock is busy, and a second Unlock finds it not
        // locked.
        EXPECT_EQ(surface->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
        EXPECT_EQ(surface->Unlock(nullptr), DD_OK);
        EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);
        // The older interface reaches the same surface.
        ComPtr<IDirectDrawSurface> older;
        // QueryInterface for IDirectDrawSurface must reach the same surface, checked by its width
        // through the older description struct.
        ASSERT_EQ(surface->QueryInterface(IID_IDirectDrawSurface, older.put_void()), DD_OK);
        DDSURFACEDESC described{};
        described.dwSize = sizeof described;
        ASSERT_EQ(older->GetSurfaceDesc(&described), DD_OK);
        EXPECT_EQ(described.dwWidth, c.width);
    }
}

struct RefusalCase {
    const char *name;
    DDSURFACEDESC2 request;
    HRESULT result;
};

// Refused here: an overlay with no pixel format, overlay formats the library does not take, and a
// plain surface with no width.
TEST(DirectDrawWithoutDisplay, RefusesWhatItCannotMake) {
    const RefusalCase cases[] = {
        {"an overlay without a format", Request(DDSCAPS_OVERLAY, 64, 48, std::nullopt), DDERR_INVALIDPARAMS},
        {"an overlay in NV12", Request(DDSCAPS_OVERLAY, 64, 48, FourCc(0x3231564E, 12)), DDERR_INVALIDPIXELFORMAT},
        {"an overlay of 8-bit RGB", Request(DDSCAPS_OVERLAY, 64, 48, FourCc(0, 8)), DDERR_INVALIDPIXELFORMAT},
        {"no width", Request(DDSCAPS_OFFSCREENPLAIN, 0, 48, Rgb32()), DDERR_INVALIDPARAMS},
    };
    ComPtr<IDirectDraw7> directDraw = Open();
    for (RefusalCase c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IDirectDrawSurface7> surface;
        EXPECT_EQ(directDraw->CreateSurface(&c.request, surface.put(), nullptr), c.result);
        // A failed CreateSurface leaves the pointer empty.
        EXPECT_FALSE(surface);
    }
    EXPECT_EQ(directDraw->SetCooperativeLevel(0, 0x11), DDERR_UNSUPPORTED) << "exclusive: never";
    GUID other{1, 2, 3, {4}};
    ComPtr<IDirectDraw7> elsewhere;
    // A non-null GUID, naming any other display, is refused.
    EXPECT_EQ(Module().directDrawCreateEx(&other, elsewhere.put_void(), &IID_IDirectDraw7, nullptr),
              DDERR_INVALIDPARAMS)
        << "one display only";
    DDSURFACEDESC2 application = Request(0, 16, 16, Rgb32());
    ComPtr<IDirectDrawSurface7> surface, primary;
    DDSURFACEDESC2 screen = Request(DDSCAPS_PRIMARYSURFACE, 0, 0, std::nullopt);
    ASSERT_EQ(directDraw->CreateSurface(&application, surface.put(), nullptr), DD_OK);
    ASSERT_EQ(directDraw->CreateSurface(&screen, primary.put(), nullptr), DD_OK);
    RECT area{0, 0, 8, 8};
    // UpdateOverlay on a plain surface is refused even with a valid destination and rectangle.
    EXPECT_EQ(surface->UpdateOverlay(nullptr, primary.get(), &area, DDOVER_SHOW, nullptr), DDERR_NOTAOVERLAYSURFACE);
}

TEST(DirectDrawWithoutDisplay, EveryPrimarySurfaceIsTheOneScreen) {
    // Two separate DirectDraw objects each make a primary surface, and both lock at once to the
    // same address. The one-lock rule holds per surface, while the memory is the one screen.
    ComPtr<IDirectDraw7> first = Open(), second = Open();
    DDSURFACEDESC2 request = Request(DDSCAPS_PRIMARYSURFACE, 0, 0, std::nullopt);
    ComPtr<IDirectDrawSurface7> a, b;
    ASSERT_EQ(first->CreateSurface(&request, a.put(), nullptr), DD_OK);
    ASSERT_EQ(second->CreateSurface(&request, b.put(), nullptr), DD_OK);
    DDSURFACEDESC2 lockedA{}, lockedB{};
    lockedA.dwSize = lockedB.dwSize = sizeof(DDSURFACEDESC2);
    ASSERT_EQ(a->Lock(nullptr, &lockedA, DDLOCK_WAIT, nullptr), DD_OK);
    ASSERT_EQ(b->Lock(nullptr, &lockedB, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(lockedA.lpSurface, lockedB.lpSurface);
    a->Unlock(nullptr);
    b->Unlock(nullptr);
}

TEST(DirectDrawWithoutDisplay, AnOverlayKeepsTheColourKeyItWasShownWith) {
    ComPtr<IDirectDraw7> directDraw = Open();
    DDSURFACEDESC2 request = Request(DDSCAPS_OVERLAY, 64, 48, FourCc(FOURCC_YUY2)),
                   screen = Request(DDSCAPS_PRIMARYSURFACE, 0, 0, std::nullopt);
    ComPtr<IDirectDrawSurface7> overlay, primary;
    ASSERT_EQ(directDraw->CreateSurface(&request, overlay.put(), nullptr), DD_OK);
    ASSERT_EQ(directDraw->CreateSurface(&screen, primary.put(), nullptr), DD_OK);
    DDCOLORKEY key{};
    // Before it is shown with a key, the overlay reports no destination colour key.
    EXPECT_EQ(overlay->GetColorKey(DDCKEY_DESTOVERLAY, &key), DDERR_NOCOLORKEY);
    RECT target{10, 10, 138, 106};
    DDOVERLAYFX effects{};
    effects.dwSize = sizeof effects;
    effects.dckDestColorkey = {0x00FF00FF, 0x00FF00FF};
    // Showing needs a destination rectangle, so nullptr is refused.
    EXPECT_EQ(overlay->UpdateOverlay(nullptr, primary.get(), nullptr, DDOVER_SHOW, nullptr), DDERR_INVALIDPARAMS)
        << "shown where?";
    // With DDOVER_KEYDESTOVERRIDE the key in effects is taken, and GetColorKey on
    // DDCKEY_DESTOVERLAY returns it with both bounds equal.
    ASSERT_EQ(overlay->UpdateOverlay(nullptr, primary.get(), &target, DDOVER_SHOW | DDOVER_KEYDESTOVERRIDE, &effects),
              DD_OK);
    ASSERT_EQ(overlay->GetColorKey(DDCKEY_DESTOVERLAY, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0x00FF00FFu);
    EXPECT_EQ(key.dwColorSpaceHighValue, 0x00FF00FFu);
    // Hiding needs no rectangle.
    EXPECT_EQ(overlay->UpdateOverlay(nullptr, primary.get(), nullptr, DDOVER_HIDE, nullptr), DD_OK);
}

// With no display, no device context is given, the handle used here is not a window, and
// getClientRect fails. Stretching a 1×1 32-bit bitmap paints nothing, so it returns 0.
TEST(GdiWithoutDisplay, HasNoWindowToPaint) {
    const korvo::DisplayModule &gdi = Module();
    EXPECT_EQ(gdi.getDC(0), nullptr);
    EXPECT_EQ(gdi.isWindow(0x400001), 0);
    RECT client{};
    EXPECT_EQ(gdi.getClientRect(0x400001, &client), 0);
    BITMAPINFO bitmap{};
    // The header fields in order are its size, width 1, height 1, one plane, 32 bits and
    // uncompressed BI_RGB, then zero for the image size, resolutions and colour counts.
    bitmap.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    uint32_t pixel = 0;
    EXPECT_EQ(gdi.stretchDIBits(nullptr, 0, 0, 1, 1, 0, 0, 1, 1, &pixel, &bitmap, DIB_RGB_COLORS, SRCCOPY), 0);
}

}  // namespace
