// Display destinations receiving frames from an emulated board, with no display: libddraw's
// surfaces are memory then. An application's surface, an overlay, the screen and a duplicate
// each get the emulator's colour bars; a system-memory surface is reached through a page
// table while connected, and keeps the last frame once unlocked.
#include "bars.h"
#include "capture/display_module.h"
#include "core/destination_interfaces.h"
#include "emulator_process.h"
#include "frame_gate.h"

#include <korvo/korvo.h>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace korvo;
using korvo::test::ColourAt;
using korvo::test::FrameGate;
using korvo::test::RunningEmulator;

// The size of every application surface and destination in this file.
constexpr int kWidth = 720, kHeight = 480;

// Returns an empty pointer when the module cannot be loaded or creation fails; callers assert on
// it.
ComPtr<IDirectDraw7> OpenDirectDraw() {
    const DisplayModule *module = LoadDisplayModule();
    ComPtr<IDirectDraw7> directDraw;
    if (module) module->directDrawCreateEx(nullptr, directDraw.put_void(), &IID_IDirectDraw7, nullptr);
    return directDraw;
}

// Asks for a 32-bit offscreen surface with red, green and blue masks in the usual XRGB order. A
// failed creation is recorded but still returns, so callers receive an empty pointer.
ComPtr<IDirectDrawSurface7> ApplicationSurface(IDirectDraw7 &directDraw, int width, int height) {
    DDSURFACEDESC2 request{};
    request.dwSize = sizeof request;
    request.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    request.dwWidth = uint32_t(width);
    request.dwHeight = uint32_t(height);
    request.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
    request.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    ComPtr<IDirectDrawSurface7> surface;
    EXPECT_EQ(directDraw.CreateSurface(&request, surface.put(), nullptr), DD_OK);
    return surface;
}

// Empty when the handle has no such interface, since the call's result is not checked.
ComPtr<IDestinationDescriptor5> Dest(KvHandle handle) {
    ComPtr<IDestinationDescriptor5> dest;
    kvGetInterfaceFromHandle(handle, &IID_IDestinationDescriptor5, dest.put_void());
    return dest;
}

// Members are initialised in declaration order, so the emulator is already running when
// kvOpenDevice opens the device.
class DisplayCapture : public ::testing::Test {
protected:
    // Connects `dest` to the first board's composite input and captures until a frame has
    // been copied out inside its callback; answers the copy (empty when none came).
    std::vector<uint8_t> CaptureOneFrame(KvHandle dest) {
        FrameGate gate;
        // The callback is set before the connection exists, so the first frame delivered can be
        // caught.
        EXPECT_EQ(kvSetDestCallback(dest, &FrameGate::Callback, &gate), 0);
        KvHandle source = kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 0);
        KvHandle connection = kvCreateSurfaceConnection(source, dest);
        EXPECT_NE(connection, 0u);
        std::vector<uint8_t> image;
        // The copy happens inside the callback. The size is passed in as the buffer's length, e.g.
        // 720 × 480 × 4 = 1,382,400 bytes for a 32-bit surface.
        gate.RunInsideNext([&](const KvFrameInfo &info) {
            image.resize(info.dataSize);
            int size = int(image.size());
            EXPECT_EQ(kvGetSurfaceData(info.destHandle, image.data(), &size), 0);
            return 0;
        });
        EXPECT_EQ(kvCapture(device, 1), 0);
        EXPECT_TRUE(gate.WaitUntilActionRan());
        // Capture stops and the callback is cleared before returning, so the local gate is not
        // called after it goes out of scope.
        kvCapture(device, 0);
        kvSetDestCallback(dest, nullptr, nullptr);
        EXPECT_EQ(kvDeleteSurfaceConnection(connection), 0);
        return image;
    }

    void TearDown() override { EXPECT_EQ(kvCloseDevice(device), 0); }

    // Two boards at 200 frames a second keep the waits for a frame short.
    RunningEmulator emulator{{"--boards", "alder:2", "--fps", "200"}};
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
};

// One kind of destination: how to make it, how to read its bytes as colours given a row length,
// and its bytes a pixel.
struct KindCase {
    const char *name;
    std::function<KvHandle()> make;
    std::function<ColourAt(const uint8_t *, size_t)> reader;
    int bytesPerPixel;
};

TEST_F(DisplayCapture, EveryKindOfDisplayDestinationReceivesTheColourBars) {
    ASSERT_NE(device, 0u);
    ComPtr<IDirectDraw7> directDraw = OpenDirectDraw();
    ASSERT_TRUE(directDraw) << "libddraw.so";
    ComPtr<IDirectDrawSurface7> surface = ApplicationSurface(*directDraw, kWidth, kHeight);
    // Made up front so the duplicate case has a destination to copy; it is deleted after the loop.
    KvHandle base = kvCreateDestFromSurface(surface.get(), 0, 0, kWidth, kHeight);
    const KindCase cases[] = {
        {"an application's surface", [&] { return kvCreateDestFromSurface(surface.get(), 0, 0, kWidth, kHeight); },
         korvo::test::Bgrx, 4},
        {"a duplicate of one", [&] { return kvDuplicateDest(base); }, korvo::test::Bgrx, 4},
        {"an overlay", [] { return kvCreateDestFromOverlay(kWidth, kHeight, KV_FORMAT_UYVY, 0xFF00FF); },
         korvo::test::Uyvy, 2},
        {"the screen", [] { return kvCreateDestFromVGA(nullptr, 0, 0, 640, kHeight); }, korvo::test::Bgrx, 4},
    };
    for (const KindCase &c : cases) {
        SCOPED_TRACE(c.name);
        KvHandle dest = c.make();
        ASSERT_NE(dest, 0u);
        // The descriptor's first buffer gives the frame size the copied image must match.
        const wire::BufferRecord record = [&] {
            wire::DestDescriptor d{};
            Dest(dest)->GetDescriptor(&d);
            return d.buffers[0];
        }();
        std::vector<uint8_t> image = CaptureOneFrame(dest);
        // An image of width × height × bytes a pixel: for example, an overlay of 720 × 480 UYVY at
        // 2 bytes is 691,200 bytes.
        ASSERT_EQ(image.size(), size_t(record.width) * record.height * c.bytesPerPixel);
        std::string why;
        // The reader uses rows packed with no padding, width × bytes a pixel long; a tolerance of
        // 4 allows for conversion.
        EXPECT_TRUE(korvo::test::ShowsBars(0, 0, record.width, record.height,
                                           c.reader(image.data(), size_t(record.width) * c.bytesPerPixel), 4, &why))
            << why;
        EXPECT_EQ(kvDeleteDest(dest), 0);
    }
    kvDeleteDest(base);
}

TEST_F(DisplayCapture, ASystemMemorySurfaceIsReachedThroughAPageTableAndKeepsTheLastFrame) {
    ASSERT_NE(device, 0u);
    ComPtr<IDirectDraw7> directDraw = OpenDirectDraw();
    ASSERT_TRUE(directDraw);
    ComPtr<IDirectDrawSurface7> surface = ApplicationSurface(*directDraw, kWidth, kHeight);
    DDSCAPS2 caps{};
    ASSERT_EQ(surface->GetCaps(&caps), DD_OK);
    // With no display, libddraw places the surface in system memory even though video memory was
    // requested.
    EXPECT_EQ(caps.dwCaps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY), DDSCAPS_SYSTEMMEMORY)
        << "system memory, though video memory was asked for";
    KvHandle dest = kvCreateDestFromSurface(surface.get(), 0, 0, kWidth, kHeight);
    ComPtr<IDestinationDescriptor5> object = Dest(dest);

    FrameGate gate;
    ASSERT_EQ(kvSetDestCallback(dest, &FrameGate::Callback, &gate), 0);
    KvHandle connection =
        kvCreateSurfaceConnection(kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 0), dest);
    ASSERT_NE(connection, 0u);
    wire::DestDescriptor connected{};
    object->GetDescriptor(&connected);
    // While connected, the destination is described as pageable memory, and its first buffer's
    // physical address must be non-zero.
    EXPECT_EQ(connected.memoryKind, wire::kMemoryPageable);
    EXPECT_NE(connected.buffers[0].physAddress, 0u) << "the page table's address";
    ComPtr<IUnknown> pages;
    // A memory object exists only while the connection holds the surface's pages locked.
    ASSERT_EQ(object->GetMemoryObject(pages.put()), S_OK);
    EXPECT_TRUE(pages) << "the locked pages, known to the board";
    // The reference is dropped before capture so that the later check reads a fresh answer.
    pages.reset();
    ASSERT_EQ(kvCapture(device, 1), 0);
    // Waiting for three frames makes sure the board has written into the surface before it is
    // disconnected.
    ASSERT_TRUE(gate.WaitForFrames(3));
    kvCapture(device, 0);
    kvSetDestCallback(dest, nullptr, nullptr);
    ASSERT_EQ(kvDeleteSurfaceConnection(connection), 0);
    ASSERT_EQ(object->GetMemoryObject(pages.put()), S_OK);
    // Deleting the connection releases the pages, so the same call now yields an empty pointer.
    EXPECT_FALSE(pages) << "unlocked with the connection";

    // The surface is the application's again: locking it shows the last frame.
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof locked;
    // The lock's own pitch is used to read the rows; tolerance 0 because the 32-bit surface holds
    // the bars exactly.
    ASSERT_EQ(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    std::string why;
    EXPECT_TRUE(korvo::test::ShowsBars(
        0, 0, kWidth, kHeight, korvo::test::Bgrx(static_cast<uint8_t *>(locked.lpSurface), size_t(locked.lPitch)), 0,
        &why))
        << why;
    EXPECT_EQ(surface->Unlock(nullptr), DD_OK);
    // The interface reference is released before the destination is deleted.
    object.reset();
    EXPECT_EQ(kvDeleteDest(dest), 0);
}

}  // namespace
