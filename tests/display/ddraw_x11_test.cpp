// libddraw on a real X server (Xvfb): GDI stretches bitmaps of every bit count, stored either
// way up, into a window, whole or a part of them; what is written into the locked primary
// surface reaches the screen while it stays locked.
#include "capture/display_module.h"
#include "core/com.h"
#include "emulator_process.h"
#include "x_test_display.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace pattern = korvo::pattern;
using korvo::test::ColourAt;
using korvo::test::Window;
using korvo::test::XTestDisplay;

// Loads the display module and throws instead of returning null, so a missing library ends the
// test with an exception rather than a null dereference; callers get a reference.
const korvo::DisplayModule &Module() {
    const korvo::DisplayModule *module = korvo::LoadDisplayModule();
    if (!module) throw std::runtime_error("libddraw.so is not found");
    return *module;
}

// A 4 × 2 bitmap: the top row, then the bottom one, as colours.
const pattern::Rgb kTop[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
const pattern::Rgb kBottom[4] = {{0, 0, 0}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
// The 8-bit bitmap stores one byte a pixel, taken from the red channel, so its rows are greys
// whose red, green and blue are equal, and the three-channel check in Same still applies.
const pattern::Rgb kGreyTop[4] = {{0, 0, 0}, {64, 64, 64}, {128, 128, 128}, {255, 255, 255}};
const pattern::Rgb kGreyBottom[4] = {{255, 255, 255}, {128, 128, 128}, {64, 64, 64}, {0, 0, 0}};

// The bitmap's bytes: rows 4-byte aligned, stored top row first or bottom row first.
std::vector<uint8_t> Bitmap(int bits, bool bottomUp) {
    // Each row of 4 pixels is rounded up to a multiple of 4 bytes: 8 bits gives 4 bytes, 16 gives
    // 8, 24 gives (12 + 3) & ~3 = 12, and 32 gives 16.
    const size_t stride = (size_t(4) * bits / 8 + 3) & ~size_t(3);
    std::vector<uint8_t> data(stride * 2);
    for (int row = 0; row < 2; ++row) {
        // Row 0 is the top row and row 1 the bottom one, whichever way the bytes are stored.
        const pattern::Rgb *colours = bits == 8 ? (row ? kGreyBottom : kGreyTop) : (row ? kBottom : kTop);
        // A bottom-up bitmap puts the top row (row 0) at offset stride × 1 and the bottom row at
        // offset 0.
        uint8_t *out = data.data() + stride * size_t(bottomUp ? 1 - row : row);
        for (int x = 0; x < 4; ++x) {
            const pattern::Rgb c = colours[x];
            switch (bits) {
            case 8: out[x] = c.r; break;
            case 16: {
                // Five bits a channel: red in bits 10–14, green in bits 5–9, blue in bits 0–4, and
                // the top bit zero. For example, white becomes 31 << 10 | 31 << 5 | 31 = 0x7FFF.
                // memcpy stores the two bytes in host order.
                const uint16_t pixel = uint16_t((c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3);
                std::memcpy(out + 2 * x, &pixel, 2);
                break;
            }
            default: {
                // 24- and 32-bit pixels are stored blue, green, red; a 32-bit pixel adds a zero
                // fourth byte.
                uint8_t *p = out + size_t(x) * (bits / 8);
                p[0] = c.b, p[1] = c.g, p[2] = c.r;
                if (bits == 32) p[3] = 0;
            }
            }
        }
    }
    return data;
}

// Exact comparison with no tolerance, so each test relies on colours surviving unchanged.
bool Same(pattern::Rgb a, pattern::Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

TEST(GdiOnDisplay, StretchesBitmapsOfEveryBitCountEitherWayUpWholeOrInPart) {
    XTestDisplay x;
    ASSERT_TRUE(x.Usable());
    const korvo::DisplayModule &gdi = Module();
    // 200 × 100 black window; the drawing and the snapshot use its client coordinates.
    const Window window = x.CreateWindow(50, 50, 200, 100, 0x000000);
    RECT client{};
    // getClientRect answers 1 on success; the client area must be the window's full size, because
    // the sampled points depend on it.
    ASSERT_EQ(gdi.getClientRect(window, &client), 1);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);
    for (int bits : {8, 16, 24, 32})
        for (bool bottomUp : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + (bottomUp ? " bits, bottom up" : " bits, top down"));
            const std::vector<uint8_t> data = Bitmap(bits, bottomUp);
            BITMAPINFO bitmap{};
            bitmap.bmiHeader = {
                sizeof(BITMAPINFOHEADER), 4, bottomUp ? 2 : -2, 1, uint16_t(bits), BI_RGB, 0, 0, 0, 0, 0};
            HDC dc = gdi.getDC(window);
            ASSERT_NE(dc, nullptr);
            // The mode returned is the previous one, and 1 is what a fresh context must start
            // with. COLORONCOLOR then replicates pixels over whole 20-pixel blocks, so the sampled
            // colours stay exact.
            EXPECT_EQ(gdi.setStretchBltMode(dc, COLORONCOLOR), 1) << "a new context's mode";
            // Whole, 20 pixels a bitmap pixel; then the top row's right half, 40 × 20 a pixel.
            EXPECT_EQ(gdi.stretchDIBits(dc, 10, 10, 80, 40, 0, 0, 4, 2, data.data(), &bitmap, DIB_RGB_COLORS, SRCCOPY),
                      2);
            // stretchDIBits returns the number of rows copied: 2 for the whole bitmap, 1 for the
            // single row. In a bottom-up bitmap, source y counts from the bottom, so the top row
            // is y 1; in a top-down one it is y 0.
            const int rowFromBottom = bottomUp ? 1 : 0;  // the source rectangle of a bottom-up bitmap counts upwards
            // Two source pixels stretched to 80 × 20 cover 40 × 20 each, at x 110–150 (column 2)
            // and x 150–190 (column 3).
            EXPECT_EQ(gdi.stretchDIBits(dc, 110, 10, 80, 20, 2, rowFromBottom, 2, 1, data.data(), &bitmap,
                                        DIB_RGB_COLORS, SRCCOPY),
                      1);
            // The context is released before the window is read back.
            gdi.releaseDC(window, dc);
            ColourAt shot = x.Snapshot(window, 0, 0, 200, 100);
            const pattern::Rgb *top = bits == 8 ? kGreyTop : kTop, *bottom = bits == 8 ? kGreyBottom : kBottom;
            for (int column = 0; column < 4; ++column) {
                // Bitmap column c covers x 10 + 20c to 30 + 20c, so its centre is 20 + 20c. The
                // top row spans y 10–30 with centre y 20, and the bottom row spans y 30–50 with
                // centre y 40.
                EXPECT_TRUE(Same(shot(20 + 20 * column, 20), top[column])) << "top, column " << column;
                EXPECT_TRUE(Same(shot(20 + 20 * column, 40), bottom[column])) << "bottom, column " << column;
            }
            // x 130 is the centre of the 110–150 block (top[2]) and x 170 the centre of 150–190
            // (top[3]).
            EXPECT_TRUE(Same(shot(130, 20), top[2]));
            EXPECT_TRUE(Same(shot(170, 20), top[3]));
        }
    x.DestroyWindow(window);
}

TEST(DirectDrawOnDisplay, WhatTheLockedPrimarySurfaceHoldsReachesTheScreen) {
    XTestDisplay x;
    ASSERT_TRUE(x.Usable());
    korvo::ComPtr<IDirectDraw7> directDraw;
    // A null GUID asks for the default device; the interface is written through put_void.
    ASSERT_EQ(Module().directDrawCreateEx(nullptr, directDraw.put_void(), &IID_IDirectDraw7, nullptr), DD_OK);
    DDSURFACEDESC2 request{};
    request.dwSize = sizeof request;
    request.dwFlags = DDSD_CAPS;
    request.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    korvo::ComPtr<IDirectDrawSurface7> primary;
    ASSERT_EQ(directDraw->CreateSurface(&request, primary.put(), nullptr), DD_OK);
    DDSURFACEDESC2 mode{};
    mode.dwSize = sizeof mode;
    // The display mode is read so the locked surface's size can be checked against the screen's.
    ASSERT_EQ(directDraw->GetDisplayMode(&mode), DD_OK);
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof locked;
    // Locks the whole primary surface. It stays locked through the write and the screen check,
    // because that locked state is what this test examines.
    ASSERT_EQ(primary->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(locked.dwWidth, mode.dwWidth);
    EXPECT_EQ(locked.dwHeight, mode.dwHeight);
    // The write loop assumes 4 bytes a pixel, so a different depth must stop the test here.
    ASSERT_EQ(locked.ddpfPixelFormat.dwRGBBitCount, 32u) << "Xvfb's 24-bit screen";
    // A magenta square at (300, 200), written while the surface stays locked, as a board writes.
    for (int y = 200; y < 260; ++y)
        for (int column = 300; column < 360; ++column)
            std::memcpy(static_cast<uint8_t *>(locked.lpSurface) + size_t(y) * size_t(locked.lPitch) + column * 4,
                        "\xFF\x00\xFF\x00", 4);
    // Each pixel of the 60 × 60 square at (300, 200) is written as blue FF, green 00, red FF, pad
    // 00. WaitUntil polls the root window's pixel at the square's centre, (330, 230), until it
    // reads magenta.
    EXPECT_TRUE(korvo::test::WaitUntil([&] {
        return Same(x.Snapshot(x.Root(), 330, 230, 1, 1)(330, 230), {255, 0, 255});
    }));
    // Unlocked only after the screen has shown the pixel.
    EXPECT_EQ(primary->Unlock(nullptr), DD_OK);
}

}  // namespace
