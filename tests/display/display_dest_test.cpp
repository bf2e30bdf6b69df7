// Display destinations through their exports and objects, with no display: the descriptor a
// surface gives, the surface's lock shared by its locks and by a duplicate, new parameters,
// and what an overlay destination asks of the display (through a DirectDraw of the test's own).
#include "capture/dd_overlay_dest.h"
#include "core/destination_interfaces.h"
#include "debug_capture.h"
#include "fake_display.h"

#include <korvo/korvo.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace korvo;
using korvo::test::FakeDirectDraw;
using korvo::test::FakeSurface;

// A pitch of 320 bytes is larger than 64 × 4 = 256, so tests can tell the surface's pitch apart
// from width × bytes.
constexpr uint32_t kWidth = 64, kHeight = 48, kPitch = 320;

// An RGB pixel format with the given depth and channel masks and no alpha mask.
DDPIXELFORMAT Rgb(uint32_t bits, uint32_t red, uint32_t green, uint32_t blue) {
    return {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, bits, red, green, blue, 0};
}
// A FourCC pixel format with no masks.
DDPIXELFORMAT FourCc(uint32_t code, uint32_t bits) {
    return {sizeof(DDPIXELFORMAT), DDPF_FOURCC, code, bits, 0, 0, 0, 0};
}

// Empty when the handle has no such interface, since the call's result is not checked.
ComPtr<IDestinationDescriptor5> Dest(KvHandle handle) {
    ComPtr<IDestinationDescriptor5> dest;
    kvGetInterfaceFromHandle(handle, &IID_IDestinationDescriptor5, dest.put_void());
    return dest;
}

// A failed call is recorded and still returns the zeroed descriptor.
wire::DestDescriptor DescriptorOf(IDestinationDescriptor5 &dest) {
    wire::DestDescriptor d{};
    EXPECT_EQ(dest.GetDescriptor(&d), S_OK);
    return d;
}

// A surface of the test's and a destination over it, both gone with the test.
struct SurfaceDest {
    // Members are built in declaration order: the fake surface first, then a destination over it
    // at (x, y) with the full 64 × 48 size, then that destination's interface.
    SurfaceDest(const DDPIXELFORMAT &format, uint32_t caps, int x = 0, int y = 0)
        : surface(new FakeSurface(format, caps, kWidth, kHeight, kPitch)),
          handle(kvCreateDestFromSurface(static_cast<IDirectDrawSurface *>(surface), x, y, kWidth, kHeight)),
          dest(Dest(handle)) {}
    // Teardown runs in reverse: the interface reference, then the destination, then the test's own
    // reference to the surface.
    ~SurfaceDest() {
        dest.reset();
        kvDeleteDest(handle);
        surface->Release();
    }
    FakeSurface *surface;
    KvHandle handle;
    ComPtr<IDestinationDescriptor5> dest;
};

// A pixel format and caps, and the descriptor fields expected for them.
struct SurfaceCase {
    const char *name;
    DDPIXELFORMAT format;
    uint32_t caps;
    uint32_t bitsPerPixel, colorLayout, fourCC, memoryKind, formatCode;
};

TEST(DisplayDestinations, TheDescriptorFollowsTheSurfacesFormatAndMemory) {
    // memoryKind is 2 only when video memory is asked for, and 0 otherwise. A YUV flag without a
    // FourCC is reported as YUY2. The FourCC marked unknown, and a format with no flags, leave
    // layout, FourCC and format code at zero.
    const SurfaceCase cases[] = {
        {"rgb32, system memory", Rgb(32, 0xFF0000, 0xFF00, 0xFF), DDSCAPS_SYSTEMMEMORY, 32, 0, 0, 0, 0x20},
        {"rgb24", Rgb(24, 0xFF0000, 0xFF00, 0xFF), 0, 24, 0, 0, 0, 0x18},
        {"rgb565, video memory", Rgb(16, 0xF800, 0x7E0, 0x1F), DDSCAPS_VIDEOMEMORY, 16, 0, 0, 2, 0x10},
        {"rgb555", Rgb(16, 0x7C00, 0x3E0, 0x1F), 0, 16, 0, 0, 0, 0x0F},
        {"yuv flag", {sizeof(DDPIXELFORMAT), DDPF_YUV, 0, 16, 0, 0, 0, 0}, 0, 16, 1, FOURCC_YUY2, 0, 0x110},
        {"fourcc yuy2", FourCc(FOURCC_YUY2, 16), DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY, 16, 1, FOURCC_YUY2, 2, 0x110},
        {"fourcc uyvy", FourCc(FOURCC_UYVY, 16), 0, 16, 1, FOURCC_UYVY, 0, 0x10F},
        {"fourcc nv12 (unknown)", FourCc(0x3231564E, 12), 0, 12, 0, 0, 0, 0},
        {"no flags", {sizeof(DDPIXELFORMAT), 0, 0, 8, 0, 0, 0, 0}, 0, 8, 0, 0, 0, 0},
    };
    for (const SurfaceCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The origin (5, 7) must be passed through to the descriptor.
        SurfaceDest made(c.format, c.caps, 5, 7);
        ASSERT_NE(made.handle, 0u);
        const wire::DestDescriptor d = DescriptorOf(*made.dest);
        EXPECT_EQ(d.bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(d.colorLayout, c.colorLayout);
        EXPECT_EQ(d.fourCC, c.fourCC);
        EXPECT_EQ(d.memoryKind, c.memoryKind);
        EXPECT_EQ(d.formatCode, c.formatCode);
        EXPECT_EQ(d.bufferCount, 3u);
        EXPECT_EQ(d.originX, 5);
        EXPECT_EQ(d.originY, 7);
        // Each of the three records carries the destination's size and its own index. Pitch and
        // host address stay zero until the surface is locked.
        for (uint32_t i = 0; i < 3; ++i) {
            const wire::BufferRecord &record = d.buffers[i];
            EXPECT_EQ(record.bits, 8u);
            EXPECT_EQ(record.width, int32_t(kWidth));
            EXPECT_EQ(record.height, int32_t(kHeight));
            EXPECT_EQ(record.pitch, 0u);
            EXPECT_EQ(record.bufferIndex, i);
            EXPECT_EQ(uint64_t{record.hostAddress}, 0u) << "no address until locked";
        }
    }
}

// A buffer destination's object is not a DirectDraw surface, so no destination is made from it; a
// null object is refused as well.
TEST(DisplayDestinations, OnlyADirectDrawSurfaceMakesOne) {
    std::vector<uint8_t> memory(kWidth * kHeight * 4);
    KvHandle notASurface = kvCreateDestFromBuffer(memory.data(), kWidth, kHeight, KV_FORMAT_RGB32);
    ComPtr<IUnknown> object;
    ASSERT_EQ(kvGetInterfaceFromHandle(notASurface, &IID_IUnknown, object.put_void()), S_OK);
    EXPECT_EQ(kvCreateDestFromSurface(object.get(), 0, 0, kWidth, kHeight), 0u);
    EXPECT_EQ(kvCreateDestFromSurface(nullptr, 0, 0, kWidth, kHeight), 0u);
    // The reference is released before the buffer destination is deleted.
    object.reset();
    kvDeleteDest(notASurface);
}

TEST(DisplayDestinations, OneSurfaceLockServesEveryLockUntilTheLast) {
    SurfaceDest made(Rgb(32, 0xFF0000, 0xFF00, 0xFF), DDSCAPS_SYSTEMMEMORY);
    // The first lock locks the surface with DDLOCK_WAIT | DDLOCK_NOSYSLOCK.
    ASSERT_EQ(made.dest->LockMemory(nullptr, 0), S_OK);
    EXPECT_EQ(made.surface->lastLockFlags, DDLOCK_WAIT | DDLOCK_NOSYSLOCK);
    const wire::DestDescriptor locked = DescriptorOf(*made.dest);
    // Once locked, the first record points at the surface's memory and every record takes the
    // surface's 320-byte pitch.
    EXPECT_EQ(uint64_t{locked.buffers[0].hostAddress}, reinterpret_cast<uintptr_t>(made.surface->Memory()));
    for (const wire::BufferRecord &record : locked.buffers) EXPECT_EQ(record.pitch, kPitch);

    // A second lock only raises the count, so the surface's lock count stays 1 until the second
    // unlock.
    ASSERT_EQ(made.dest->LockMemory(nullptr, 0), S_OK);
    EXPECT_EQ(made.surface->locks, 1) << "a second lock only counts";
    ASSERT_EQ(made.dest->UnlockMemory(), S_OK);
    EXPECT_EQ(made.surface->unlocks, 0) << "one lock is left";
    ASSERT_EQ(made.dest->UnlockMemory(), S_OK);
    EXPECT_EQ(made.surface->unlocks, 1) << "the last unlock unlocks the surface";

    // A surface that cannot be locked fails the lock, and nothing is counted.
    made.surface->refuseLock = true;
    // The refused lock returns a negative code. The next successful lock is counted as the
    // surface's second, and the single unlock after it is its second unlock, which shows the
    // failed attempt left the count at zero.
    EXPECT_LT(made.dest->LockMemory(nullptr, 0), 0);
    made.surface->refuseLock = false;
    ASSERT_EQ(made.dest->LockMemory(nullptr, 0), S_OK);
    EXPECT_EQ(made.surface->locks, 2);
    ASSERT_EQ(made.dest->UnlockMemory(), S_OK);
    EXPECT_EQ(made.surface->unlocks, 2);
}

TEST(DisplayDestinations, NewParametersMoveThePictureAndKeepTheSurfacesPitch) {
    SurfaceDest made(Rgb(32, 0xFF0000, 0xFF00, 0xFF), DDSCAPS_SYSTEMMEMORY);
    ASSERT_EQ(made.dest->LockMemory(nullptr, 0), S_OK);
    // The arguments are x, y, width and height, moving the picture to (8, 4) and resizing it to 32
    // × 16.
    ASSERT_EQ(kvSetDestParams(made.handle, 8, 4, 32, 16), 0);
    const wire::DestDescriptor d = DescriptorOf(*made.dest);
    EXPECT_EQ(d.originX, 8);
    EXPECT_EQ(d.originY, 4);
    for (const wire::BufferRecord &record : d.buffers) {
        EXPECT_EQ(record.width, 32);
        EXPECT_EQ(record.height, 16);
        // The pitch stays 320 bytes rather than being recomputed as 32 × 4 = 128.
        EXPECT_EQ(record.pitch, kPitch);
    }
    // Balances the lock taken above.
    made.dest->UnlockMemory();
}

TEST(DisplayDestinations, ADuplicateLocksItsBaseAndTakesItsRecords) {
    SurfaceDest made(Rgb(32, 0xFF0000, 0xFF00, 0xFF), DDSCAPS_SYSTEMMEMORY, 3, 2);
    KvHandle duplicate = kvDuplicateDest(made.handle);
    ASSERT_NE(duplicate, 0u);
    ComPtr<IDestinationDescriptor5> copy = Dest(duplicate);
    ASSERT_TRUE(copy);
    const wire::DestDescriptor before = DescriptorOf(*copy), original = DescriptorOf(*made.dest);
    // Until locked, the duplicate's descriptor is byte-for-byte the base's, including the origin
    // (3, 2).
    EXPECT_EQ(std::memcmp(&before, &original, sizeof before), 0) << "starts as the base's";

    // Locking the duplicate locks the base, and so the surface, once.
    ASSERT_EQ(copy->LockMemory(nullptr, 0), S_OK);
    EXPECT_EQ(made.surface->locks, 1) << "the base locked the surface";
    const wire::DestDescriptor base = DescriptorOf(*made.dest), locked = DescriptorOf(*copy);
    for (size_t i = 0; i < 3; ++i) {
        // The duplicate takes the base's pitch and addresses for all three records.
        EXPECT_EQ(locked.buffers[i].pitch, base.buffers[i].pitch);
        EXPECT_EQ(locked.buffers[i].physAddress, base.buffers[i].physAddress);
        EXPECT_EQ(uint64_t{locked.buffers[i].hostAddress}, uint64_t{base.buffers[i].hostAddress});
    }
    EXPECT_EQ(uint64_t{locked.buffers[0].hostAddress}, reinterpret_cast<uintptr_t>(made.surface->Memory()));
    EXPECT_EQ(locked.buffers[0].pitch, kPitch);

    // The base connected too: one surface lock for both, given back by the last unlock.
    ASSERT_EQ(made.dest->LockMemory(nullptr, 0), S_OK);
    EXPECT_EQ(made.surface->locks, 1);
    ASSERT_EQ(copy->UnlockMemory(), S_OK);
    EXPECT_EQ(made.surface->unlocks, 0);
    ASSERT_EQ(made.dest->UnlockMemory(), S_OK);
    EXPECT_EQ(made.surface->unlocks, 1);

    // The interface reference is released before the duplicate is deleted.
    copy.reset();
    EXPECT_EQ(kvDeleteDest(duplicate), 0);
}

TEST(DisplayDestinations, OnlyDisplayDestinationsDuplicate) {
    std::vector<uint8_t> memory(kWidth * kHeight * 4);
    KvHandle memoryDest = kvCreateDestFromBuffer(memory.data(), kWidth, kHeight, KV_FORMAT_RGB32);
    // A memory destination and the zero handle both yield no duplicate.
    EXPECT_EQ(kvDuplicateDest(memoryDest), 0u);
    EXPECT_EQ(kvDuplicateDest(0), 0u);
    kvDeleteDest(memoryDest);
}

// --- Overlays --------------------------------------------------------------------------------

struct OverlayFormatCase {
    // The overlay format given to CreateOverlay.
    int format;
    // The FourCC and bit count expected in the overlay request. RGB formats are still asked for
    // with the FourCC flag, FourCC 0 and a bit count, and YUV formats with bit count 0.
    uint32_t fourCC, bitCount;
};

TEST(OverlayDestinations, AskTheDisplayForTheScreenAndAnOverlayOfTheirFormat) {
    const OverlayFormatCase cases[] = {{KV_FORMAT_UYVY, FOURCC_UYVY, 0},
                                       {KV_FORMAT_YUY2, FOURCC_YUY2, 0},
                                       {KV_FORMAT_RGB32, 0, 32},
                                       {KV_FORMAT_RGB565, 0, 16}};
    for (const OverlayFormatCase &c : cases) {
        SCOPED_TRACE(c.format);
        FakeDirectDraw display;
        // The static current is set before the overlay is made and cleared only after it is
        // released, because the display is local to each pass.
        FakeDirectDraw::current = &display;
        auto overlay = ComPtr<IOverlay>::Share(new CDDOverlayDest(nullptr, &FakeDirectDraw::Create));
        ASSERT_EQ(overlay->CreateOverlay(320, 240, c.format, 0x12345678), S_OK);
        // One cooperative level is set, with no window, at DDSCL_NORMAL.
        ASSERT_EQ(display.cooperativeLevels.size(), 1u);
        EXPECT_EQ(display.cooperativeLevels[0], std::make_pair(HWND(0), DDSCL_NORMAL));
        // Exactly two surfaces are requested: the primary first, then the overlay.
        ASSERT_EQ(display.requests.size(), 2u);
        const DDSURFACEDESC2 &primary = display.requests[0], &asked = display.requests[1];
        EXPECT_EQ(primary.dwFlags, DDSD_CAPS);
        EXPECT_EQ(primary.ddsCaps.dwCaps, DDSCAPS_PRIMARYSURFACE);
        EXPECT_EQ(asked.dwFlags, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT);
        EXPECT_EQ(asked.dwWidth, 320u);
        EXPECT_EQ(asked.dwHeight, 240u);
        EXPECT_EQ(asked.ddpfPixelFormat.dwFlags, DDPF_FOURCC);
        EXPECT_EQ(asked.ddpfPixelFormat.dwFourCC, c.fourCC);
        EXPECT_EQ(asked.ddpfPixelFormat.dwRGBBitCount, c.bitCount);
        EXPECT_EQ(asked.ddsCaps.dwCaps, DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY);
        // Released before current is cleared, so the overlay goes before the display it used.
        overlay.reset();
        FakeDirectDraw::current = nullptr;
    }
}

struct PositionCase {
    const char *name;
    // An empty source means the whole overlay.
    std::optional<RECT> source;
    int show;
    // What the overlay surface is told.
    std::optional<RECT> sentSource, sentTarget;
    uint32_t sentFlags;
    // The key created as 0x12345678 is expected as 0x345678, in both the low and the high value.
    std::optional<uint32_t> sentKey;
};

TEST(OverlayDestinations, PositionShowsTheOverlayWithItsColourKeyOrHidesIt) {
    // A 320 × 240 target at (100, 50), the same size as the overlay.
    const RECT target{100, 50, 420, 290};
    const PositionCase cases[] = {
        {"no source: the whole overlay", std::nullopt, 1, RECT{0, 0, 320, 240}, target, 0x4800, 0x345678},
        {"a source rectangle", RECT{10, 20, 170, 140}, 1, RECT{10, 20, 170, 140}, target, 0x4800, 0x345678},
        {"show 0 hides", RECT{10, 20, 170, 140}, 0, std::nullopt, std::nullopt, 0x200, std::nullopt},
    };
    for (const PositionCase &c : cases) {
        SCOPED_TRACE(c.name);
        FakeDirectDraw display;
        FakeDirectDraw::current = &display;
        auto made = ComPtr<IOverlay>::Share(new CDDOverlayDest(nullptr, &FakeDirectDraw::Create));
        ASSERT_EQ(made->CreateOverlay(320, 240, KV_FORMAT_UYVY, 0x12345678), S_OK);
        // The second surface made, after the primary, is the overlay.
        FakeSurface &surface = *display.made.at(1);
        ASSERT_EQ(made->UpdateOverlay(&target, c.source ? &*c.source : nullptr, c.show), S_OK);
        // Every frame gives the overlay its place again.
        auto dest = QueryAs<IDestinationDescriptor5>(made.get(), IID_IDestinationDescriptor5);
        // OnFrame repeats the last update, so the surface receives two identical updates.
        ASSERT_EQ(dest->OnFrame(nullptr, nullptr), S_OK);
        ASSERT_EQ(surface.updates.size(), 2u);
        for (const korvo::test::OverlayUpdate &update : surface.updates) {
            EXPECT_EQ(update.flags, c.sentFlags);
            ASSERT_EQ(update.source.has_value(), c.sentSource.has_value());
            if (c.sentSource) {
                EXPECT_EQ(std::memcmp(&*update.source, &*c.sentSource, sizeof(RECT)), 0);
            }
            ASSERT_EQ(update.target.has_value(), c.sentTarget.has_value());
            if (c.sentTarget) {
                EXPECT_EQ(std::memcmp(&*update.target, &*c.sentTarget, sizeof(RECT)), 0);
            }
            ASSERT_EQ(update.destKey.has_value(), c.sentKey.has_value());
            if (c.sentKey) {
                EXPECT_EQ(update.destKey->dwColorSpaceLowValue, *c.sentKey);
                EXPECT_EQ(update.destKey->dwColorSpaceHighValue, *c.sentKey);
            }
        }
        // A null target fails with E_POINTER even when show is 1.
        EXPECT_EQ(made->UpdateOverlay(nullptr, nullptr, 1), E_POINTER) << "the target is always read";
        dest.reset();
        made.reset();
        FakeDirectDraw::current = nullptr;
    }
}

TEST(OverlayDestinations, AreMadeOverTheDisplayModulesMemoryWhenThereIsNoDisplay) {
    KvHandle overlay = kvCreateDestFromOverlay(320, 240, KV_FORMAT_UYVY, 0x00FF00FF);
    ASSERT_NE(overlay, 0u);
    const RECT target{0, 0, 640, 480};
    EXPECT_EQ(kvSetOverlayPosition(overlay, &target, nullptr, 1), 0);
    EXPECT_EQ(kvSetOverlayPosition(overlay, &target, nullptr, 0), 0);
    // The same call with a null target fails with -1.
    EXPECT_EQ(kvSetOverlayPosition(overlay, nullptr, nullptr, 1), -1);
    const RECT outside{0, 0, 400, 300};
    // A 400 × 300 source exceeds the 320 × 240 overlay, so the position is refused.
    EXPECT_EQ(kvSetOverlayPosition(overlay, &target, &outside, 1), -1) << "a source beyond the overlay";
    // A zero width makes no overlay.
    EXPECT_EQ(kvCreateDestFromOverlay(0, 240, KV_FORMAT_UYVY, 0), 0u);

    std::vector<uint8_t> memory(64 * 48 * 4);
    KvHandle memoryDest = kvCreateDestFromBuffer(memory.data(), 64, 48, KV_FORMAT_RGB32);
    // Positioning works only on overlay destinations; a memory destination returns -1.
    EXPECT_EQ(kvSetOverlayPosition(memoryDest, &target, nullptr, 1), -1) << "not an overlay";
    kvDeleteDest(memoryDest);
    EXPECT_EQ(kvDeleteDest(overlay), 0);
}

TEST(AutoRender, WithoutADisplayThereIsNoneAndTheDebugOutputSaysWhy) {
    std::vector<uint8_t> memory(64 * 48 * 4);
    KvHandle dest = kvCreateDestFromBuffer(memory.data(), 64, 48, KV_FORMAT_RGB32);
    korvo::test::DebugCapture debug;
    // With no display, auto render returns null and writes its reason to the debug output.
    EXPECT_EQ(kvAutoRender(dest, 0x400001, nullptr), nullptr);
    EXPECT_NE(debug.Text().find("kvAutoRender: no display"), std::string::npos) << debug.Text();
    // The zero handle gets no auto render, and ending a null one returns -1.
    EXPECT_EQ(kvAutoRender(0, 0x400001, nullptr), nullptr);
    EXPECT_EQ(kvEndAutoRender(nullptr), -1);
    kvDeleteDest(dest);
}

}  // namespace
