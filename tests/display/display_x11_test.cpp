// Display destinations and auto render on a real X server (the tests run under Xvfb): what
// the board writes reaches the screen, read back from the server. An overlay shows the bars in
// its rectangle, scaled, where the screen has its colour key, part of them for a source
// rectangle, and nothing once hidden; the
// screen destination shows them on the root window; auto render paints them into a window of
// the test's, over the client area or a rectangle of it, and stops when ended.
#include "bars.h"
#include "capture/display_module.h"
#include "core/com.h"
#include "emulator_process.h"
#include "frame_gate.h"
#include "x_test_display.h"

#include <korvo/korvo.h>

#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace pattern = korvo::pattern;
using korvo::test::ColourAt;
using korvo::test::FrameGate;
using korvo::test::RunningEmulator;
using korvo::test::ShowsBars;
using korvo::test::WaitUntil;
using korvo::test::Window;
using korvo::test::XTestDisplay;

constexpr uint32_t kBackground = 0x204060;
// A YUV overlay's colours come back through two conversions.
constexpr int kYuvTolerance = 8;

bool IsBackground(const ColourAt &shot, int x, int y) {
    const pattern::Rgb c = shot(x, y);
    return c.r == 0x20 && c.g == 0x40 && c.b == 0x60;
}

class OnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.Usable()) << "no X server at $DISPLAY (these tests run under xvfb-run)";
        ASSERT_NE(device, 0u);
    }
    void TearDown() override {
        if (connection) kvDeleteSurfaceConnection(connection);
        kvCapture(device, 0);
        kvCloseDevice(device);
    }
    // Connects `dest` to the composite input and starts capturing.
    void Capture(KvHandle dest) {
        connection = kvCreateSurfaceConnection(kvSetDeviceInput(device, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 0), dest);
        ASSERT_NE(connection, 0u);
        ASSERT_EQ(kvCapture(device, 1), 0);
    }
    void StopCapture() {
        kvCapture(device, 0);
        kvDeleteSurfaceConnection(connection);
        connection = 0;
    }
    bool ScreenShowsBars(int left, int top, int width, int height) {
        std::string why;
        bool shown = WaitUntil([&] {
            return ShowsBars(left, top, width, height, x.Snapshot(x.Root(), left, top, width, height), kYuvTolerance,
                             &why);
        });
        if (!shown) ADD_FAILURE() << why;
        return shown;
    }

    XTestDisplay x;
    RunningEmulator emulator{{"--boards", "alder:2", "--fps", "60"}};
    KvHandle device = kvOpenDevice(&KVDEVICE_ALDER, 0);
    KvHandle connection = 0;
};

TEST_F(OnDisplay, AnOverlayShowsItsPictureScaledWhereTheScreenHasItsColourKeyUntilHidden) {
    // The application's video area in the key colour on the left, another window on the right.
    constexpr uint32_t kKey = 0xFF00FF;
    const Window keyed = x.CreateWindow(40, 60, 180, 240, kKey), other = x.CreateWindow(220, 60, 180, 240, kBackground);
    KvHandle overlay = kvCreateDestFromOverlay(720, 480, KV_FORMAT_UYVY, int(kKey));
    ASSERT_NE(overlay, 0u);
    const KvRect target{40, 60, 400, 300};
    ASSERT_EQ(kvSetOverlayPosition(overlay, &target, nullptr, 1), 0);
    Capture(overlay);
    std::string why;
    auto screenShows = [&](const std::function<bool(const ColourAt &)> &wanted) {
        return WaitUntil([&] { return wanted(x.Snapshot(x.Root(), 40, 60, 360, 240)); });
    };
    // The whole overlay at half size, keyed: its left half (the first four bars) where the key
    // colour is, and the other window as it was.
    EXPECT_TRUE(screenShows([&](const ColourAt &shot) {
        return ShowsBars(40, 60, 180, 240, shot, kYuvTolerance, &why, 4) && IsBackground(shot, 300, 150);
    })) << why;

    // The overlay's left half over the rectangle: the first two bars are where the key is.
    const KvRect leftHalf{0, 0, 360, 480};
    ASSERT_EQ(kvSetOverlayPosition(overlay, &target, &leftHalf, 1), 0);
    EXPECT_TRUE(screenShows([&](const ColourAt &shot) {
        return ShowsBars(40, 60, 180, 240, shot, kYuvTolerance, &why, 2) && IsBackground(shot, 300, 150);
    })) << why;

    ASSERT_EQ(kvSetOverlayPosition(overlay, &target, nullptr, 0), 0);
    EXPECT_TRUE(screenShows([&](const ColourAt &shot) {
        const pattern::Rgb c = shot(100, 150);
        return c.r == 0xFF && c.g == 0 && c.b == 0xFF;
    })) << "hidden: the key colour shows again";
    StopCapture();
    EXPECT_EQ(kvDeleteDest(overlay), 0);
    x.DestroyWindow(keyed);
    x.DestroyWindow(other);
}

TEST_F(OnDisplay, TheScreenDestinationShowsItsPictureOnTheScreen) {
    KvHandle screen = kvCreateDestFromVGA(nullptr, 0, 0, 640, 480);
    ASSERT_NE(screen, 0u);
    Capture(screen);
    EXPECT_TRUE(ScreenShowsBars(0, 0, 640, 480));
    StopCapture();
    EXPECT_EQ(kvDeleteDest(screen), 0);
}

// An application's surface of libddraw's, 24 bits a pixel: its lines are padded to 4 bytes.
korvo::ComPtr<IDirectDrawSurface7> Rgb24Surface(int width, int height) {
    korvo::ComPtr<IDirectDraw7> directDraw;
    korvo::LoadDisplayModule()->directDrawCreateEx(nullptr, directDraw.put_void(), &IID_IDirectDraw7, nullptr);
    DDSURFACEDESC2 request{};
    request.dwSize = sizeof request;
    request.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    request.dwWidth = uint32_t(width);
    request.dwHeight = uint32_t(height);
    request.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0};
    korvo::ComPtr<IDirectDrawSurface7> surface;
    directDraw->CreateSurface(&request, surface.put(), nullptr);
    return surface;
}

struct AutoRenderCase {
    const char *name;
    std::function<KvHandle()> make;  // the destination painted
    std::optional<KvRect> target;    // given to kvAutoRender
    KvRect painted;                  // where the picture lands in the 320 × 240 window
};

TEST_F(OnDisplay, AutoRenderPaintsEveryFrameIntoItsRectangleOrTheWholeClientArea) {
    std::vector<uint8_t> memory(720 * 480 * 4);
    korvo::ComPtr<IDirectDrawSurface7> surface = Rgb24Surface(718, 480);
    ASSERT_TRUE(surface);
    auto memoryDest = [&] { return kvCreateDestFromBuffer(memory.data(), 720, 480, KV_FORMAT_RGB32); };
    const AutoRenderCase cases[] = {
        {"no rectangle: the client area", memoryDest, std::nullopt, {0, 0, 320, 240}},
        {"a rectangle, from lines of 2154 bytes",
         [&] { return kvCreateDestFromSurface(surface.get(), 0, 0, 718, 480); },
         KvRect{20, 10, 180, 130},
         {20, 10, 180, 130}},
        {"an empty height: the client's", memoryDest, KvRect{0, 0, 160, 0}, {0, 0, 160, 240}},
    };
    const Window window = x.CreateWindow(700, 100, 320, 240, kBackground);
    for (const AutoRenderCase &c : cases) {
        SCOPED_TRACE(c.name);
        x.Clear(window);
        KvHandle dest = c.make();
        ASSERT_NE(dest, 0u);
        void *render = kvAutoRender(dest, window, c.target ? &*c.target : nullptr);
        ASSERT_NE(render, nullptr);
        Capture(dest);
        const KvRect &p = c.painted;
        std::string why;
        EXPECT_TRUE(WaitUntil([&] {
            ColourAt shot = x.Snapshot(window, 0, 0, 320, 240);
            return ShowsBars(p.left, p.top, p.right - p.left, p.bottom - p.top, shot, 0, &why) &&
                   (p.left == 0 || IsBackground(shot, p.left - 1, p.bottom - 1)) &&
                   (p.right == 320 || IsBackground(shot, p.right, p.top)) &&
                   (p.bottom == 240 || IsBackground(shot, p.left, p.bottom));
        })) << why;
        StopCapture();
        EXPECT_EQ(kvEndAutoRender(render), 0);
        kvDeleteDest(dest);
    }
    x.DestroyWindow(window);
}

TEST_F(OnDisplay, EndingAutoRenderStopsThePainting) {
    const Window window = x.CreateWindow(700, 400, 320, 240, kBackground);
    std::vector<uint8_t> memory(720 * 480 * 4);
    KvHandle dest = kvCreateDestFromBuffer(memory.data(), 720, 480, KV_FORMAT_RGB32);
    EXPECT_EQ(kvAutoRender(dest, window + 0x1000, nullptr), nullptr) << "not a window";
    void *render = kvAutoRender(dest, window, nullptr);
    ASSERT_NE(render, nullptr);
    Capture(dest);
    EXPECT_TRUE(WaitUntil([&] { return ShowsBars(0, 0, 320, 240, x.Snapshot(window, 0, 0, 320, 240), 0); }));

    ASSERT_EQ(kvEndAutoRender(render), 0);
    x.Clear(window);
    FrameGate gate;
    ASSERT_EQ(kvSetDestCallback(dest, &FrameGate::Callback, &gate), 0);
    ASSERT_TRUE(gate.WaitForFrames(3)) << "frames go on";
    ColourAt shot = x.Snapshot(window, 0, 0, 320, 240);
    for (int px : {10, 100, 200, 310}) EXPECT_TRUE(IsBackground(shot, px, 60)) << "painted at " << px;
    StopCapture();
    kvSetDestCallback(dest, nullptr, nullptr);
    kvDeleteDest(dest);
    x.DestroyWindow(window);
}

}  // namespace
