// The display object without boards: frames handed to it as the capture path does, the size
// messages it posts, and the picture it draws into its target (grabbed from the widget):
// scaled to fit, into a destination rectangle, a scrolled part at full size, grey frames.
#include "live/vid_blt_dib.h"

#include "controls/viewer_message.h"
#include "live/draw_rects.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using korvo::viewer::CVidBltDib;
using korvo::viewer::CViewerMessage;
using korvo::viewer::WM_VIDEOSIZE;

// A 32-bit frame (blue, green, red, unused = 0), each pixel from `colour`(x, y).
std::vector<uint8_t> Frame32(int width, int height, const std::function<QColor(int, int)> &colour) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QColor c = colour(x, y);
            uint8_t *pixel = &pixels[(size_t(y) * width + x) * 4];
            pixel[0] = uint8_t(c.blue()), pixel[1] = uint8_t(c.green()), pixel[2] = uint8_t(c.red()), pixel[3] = 0;
        }
    return pixels;
}

int Hand(CVidBltDib &display, const std::vector<uint8_t> &pixels, int width, int height, int bits) {
    KvFrameInfo info{};
    info.width = uint32_t(width);
    info.height = uint32_t(height);
    return display.frame(pixels.data(), width, height, bits, info);
}

QColor At(const QImage &image, int x, int y) { return image.pixelColor(x, y); }

// The size messages a receiver was posted, in order.
class SizeMessages : public QObject {
public:
    bool event(QEvent *event) override {
        const CViewerMessage *message = CViewerMessage::received(event);
        if (message == nullptr) return QObject::event(event);
        if (message->message() == WM_VIDEOSIZE) sizes.emplace_back(int(message->wParam()), int(message->lParam()));
        return true;
    }
    std::vector<std::pair<int, int>> sizes;
};

// A target that counts its paints.
class Target : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kWhite(255, 255, 255);

// Four quadrants: red, green on top; blue, white below.
QColor Quadrant(int x, int y, int width, int height) {
    if (y < height / 2) return x < width / 2 ? kRed : kGreen;
    return x < width / 2 ? kBlue : kWhite;
}

TEST(VidBltDib, PostsOneSizeMessagePerSizeChange) {
    CVidBltDib display;
    SizeMessages receiver;
    display.setNotification(&receiver, WM_VIDEOSIZE);
    const std::pair<int, int> sequence[] = {{720, 480}, {720, 480}, {720, 480}, {640, 480},
                                            {640, 480}, {640, 240}, {720, 480}, {720, 480}};
    for (auto [width, height] : sequence) {
        const std::vector<uint8_t> pixels = Frame32(width, height, [](int, int) { return kRed; });
        EXPECT_EQ(Hand(display, pixels, width, height, 32), 0);
    }
    QCoreApplication::sendPostedEvents(&receiver);
    const std::vector<std::pair<int, int>> expected{{720, 480}, {640, 480}, {640, 240}, {720, 480}};
    EXPECT_EQ(receiver.sizes, expected);
}

TEST(VidBltDib, ReportsEverySaveFormat) { EXPECT_EQ(CVidBltDib().formats(), 7); }

TEST(VidBltDib, ScalesTheWholeFrameIntoTheTargetWithNearestSampling) {
    CVidBltDib display;
    Target target;
    target.resize(200, 100);
    display.setDrawingTarget(&target, nullptr, nullptr);
    const std::vector<uint8_t> pixels = Frame32(8, 4, [](int x, int y) { return Quadrant(x, y, 8, 4); });
    Hand(display, pixels, 8, 4, 32);
    const QImage shot = target.grab().toImage();
    EXPECT_EQ(At(shot, 0, 0), kRed);
    EXPECT_EQ(At(shot, 99, 49), kRed);
    EXPECT_EQ(At(shot, 100, 0), kGreen) << "no blending across the edge";
    EXPECT_EQ(At(shot, 199, 49), kGreen);
    EXPECT_EQ(At(shot, 0, 50), kBlue);
    EXPECT_EQ(At(shot, 199, 99), kWhite);
}

TEST(VidBltDib, DrawsIntoTheDestinationRectangleOnly) {
    CVidBltDib display;
    Target target;
    target.resize(200, 100);
    const QColor background = target.grab().toImage().pixelColor(0, 0);
    ASSERT_NE(background, kRed);
    const QRect destination(20, 10, 80, 40);
    display.setDrawingTarget(&target, nullptr, &destination);
    const std::vector<uint8_t> pixels = Frame32(8, 4, [](int x, int y) { return Quadrant(x, y, 8, 4); });
    Hand(display, pixels, 8, 4, 32);
    const QImage shot = target.grab().toImage();
    EXPECT_EQ(At(shot, 20, 10), kRed);
    EXPECT_EQ(At(shot, 99, 49), kWhite);
    EXPECT_EQ(At(shot, 19, 10), background);
    EXPECT_EQ(At(shot, 20, 9), background);
    EXPECT_EQ(At(shot, 100, 49), background);
    EXPECT_EQ(At(shot, 99, 50), background);
}

// Full size: the part under the scroll position at one frame pixel per screen pixel. A source
// rectangle reaching beyond the frame (one left from a larger frame) draws only what is in it.
TEST(VidBltDib, DrawsAScrolledPartAtFullSizeAndNothingBeyondTheFrame) {
    constexpr int kWidth = 64, kHeight = 48;
    auto colour = [](int x, int y) { return QColor(128, y * 4, x * 4); };
    CVidBltDib display;
    Target target;
    target.resize(40, 30);
    const QColor background = target.grab().toImage().pixelColor(0, 0);
    const std::vector<uint8_t> pixels = Frame32(kWidth, kHeight, colour);
    Hand(display, pixels, kWidth, kHeight, 32);

    const korvo::viewer::DrawRects scrolled = korvo::viewer::fullSizeRects(target.rect(), {24, 18}, {kWidth, kHeight});
    display.setDrawingTarget(&target, &scrolled.source, &scrolled.destination);
    QImage shot = target.grab().toImage();
    for (auto [x, y] : {std::pair{0, 0}, {17, 9}, {39, 29}})
        EXPECT_EQ(At(shot, x, y), colour(24 + x, 18 + y)) << x << "," << y;

    const QRect beyond(40, 30, 40, 30), whole(0, 0, 40, 30);
    display.setDrawingTarget(&target, &beyond, &whole);
    shot = target.grab().toImage();
    EXPECT_EQ(At(shot, 0, 0), colour(40, 30));
    EXPECT_EQ(At(shot, 23, 17), colour(63, 47));
    EXPECT_EQ(At(shot, 24, 17), background);
    EXPECT_EQ(At(shot, 23, 18), background);
    EXPECT_EQ(At(shot, 39, 29), background);
}

// 10-bit samples (16-bit cells) are drawn by their top 8 bits; 8-bit ones through the grey palette.
TEST(VidBltDib, DrawsGreyFramesAsGrey) {
    struct Case {
        const char *name;
        int bits;
        std::vector<uint8_t> pixels;  // four samples in a row
        int levels[4];
    };
    const Case cases[] = {
        {"10-bit", 10, {0x00, 0x00, 0x90, 0x01, 0xFC, 0x03, 0xFF, 0x03}, {0, 100, 255, 255}},
        {"8-bit", 8, {0, 77, 128, 255}, {0, 77, 128, 255}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        CVidBltDib display;
        Target target;
        target.resize(40, 10);
        display.setDrawingTarget(&target, nullptr, nullptr);
        Hand(display, each.pixels, 4, 1, each.bits);
        const QImage shot = target.grab().toImage();
        for (int i = 0; i < 4; ++i) {
            const int level = each.levels[i];
            EXPECT_EQ(At(shot, i * 10 + 5, 5), QColor(level, level, level)) << "sample " << i;
        }
    }
}

// The library's thread only asks for a paint; frames that come before it give one paint of
// the newest.
TEST(VidBltDib, FramesBeforeAPaintGiveOnePaintOfTheNewest) {
    CVidBltDib display;
    Target target;
    target.resize(40, 20);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    QCoreApplication::processEvents();
    display.setDrawingTarget(&target, nullptr, nullptr);
    const int paintsBefore = target.paints;
    for (const QColor &colour : {kRed, kGreen, kBlue, kWhite}) {
        const std::vector<uint8_t> pixels = Frame32(4, 2, [&](int, int) { return colour; });
        Hand(display, pixels, 4, 2, 32);
    }
    EXPECT_EQ(target.paints, paintsBefore) << "nothing is painted on the thread that hands frames over";
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.paints > paintsBefore; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(target.paints, paintsBefore + 1);
    EXPECT_EQ(At(target.grab().toImage(), 20, 10), kWhite);
}

// The multi-buffer window asks for the picture again whenever it paints; that must not keep
// it painting.
TEST(VidBltDib, ARedrawFromTheTargetsOwnPaintAsksForNoFurtherPaint) {
    class AskingTarget : public QWidget {
    public:
        explicit AskingTarget(CVidBltDib &display) : display_(display) {}
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent *) override {
            ++paints;
            display_.redraw();
        }

    private:
        CVidBltDib &display_;
    };
    CVidBltDib display;
    AskingTarget target(display);
    target.resize(40, 20);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    display.setDrawingTarget(&target, nullptr, nullptr);
    const std::vector<uint8_t> pixels = Frame32(4, 2, [](int, int) { return kGreen; });
    Hand(display, pixels, 4, 2, 32);
    const int paintsBefore = target.paints;
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.paints > paintsBefore; }));
    const int settled = target.paints;
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
    EXPECT_EQ(target.paints, settled);
    EXPECT_EQ(At(target.grab().toImage(), 20, 10), kGreen);
}

}  // namespace
