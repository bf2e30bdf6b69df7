// The multi-buffer window, fed frames from another thread as the library's callback thread would
// feed them, and watched through a display object that records what it is handed and where it
// is told to draw. No board is involved: the window only ever sees frames and records.
#include "live/multi_dest_wnd.h"

#include "live/kv_scroll_view.h"
#include "live/vid_blt.h"

#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <QLabel>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QtTest>

using namespace korvo::viewer;

namespace {

// What the window handed the display object last, and everything it asked of it.
class RecordingDisplay : public CVidBlt {
public:
    struct Target {
        QWidget *window;
        std::optional<QRect> source;
        std::optional<QRect> destination;
    };

    int frame(const void *data, int width, int height, int bits, const KvFrameInfo &info) override {
        const auto *bytes = static_cast<const uint8_t *>(data);
        lastPixels.assign(bytes, bytes + static_cast<std::size_t>(width) * height * (((bits & 0xFF) + 7) / 8));
        lastWidth = width;
        lastHeight = height;
        lastBits = bits;
        lastRecord = info;
        ++framesHanded;
        return 0;
    }
    void setNotification(QObject *, int) override {}
    int formats() const override { return 7; }
    void setDrawingTarget(QWidget *window, const QRect *source, const QRect *destination) override {
        target = Target{window, source ? std::optional<QRect>(*source) : std::nullopt,
                        destination ? std::optional<QRect>(*destination) : std::nullopt};
    }
    int save(const std::filesystem::path &, int) override { return -1; }
    void redraw() override { ++redraws; }

    std::vector<uint8_t> lastPixels;
    int lastWidth = 0;
    int lastHeight = 0;
    int lastBits = 0;
    KvFrameInfo lastRecord{};
    int framesHanded = 0;
    std::optional<Target> target;
    int redraws = 0;
};

// A frame as the capture path delivers it: pixels and the library's record, numbered so that
// whatever reaches the display object can be told apart. Frames of one recording may share
// their pixels; the record's number still tells them apart.
struct Frame {
    int width;
    int height;
    int bits;
    std::shared_ptr<const std::vector<uint8_t>> pixels;
    KvFrameInfo record;
};

KvFrameInfo recordOf(int width, int height, uint32_t number) {
    KvFrameInfo record{};
    record.width = static_cast<uint32_t>(width);
    record.height = static_cast<uint32_t>(height);
    record.destHandle = 0x1234;
    record.eventWord5 = number;
    return record;
}

// A frame whose pixels differ from those of every other number.
Frame makeFrame(int width, int height, int bits, uint32_t number) {
    auto pixels =
        std::make_shared<std::vector<uint8_t>>(static_cast<std::size_t>(width) * height * (((bits & 0xFF) + 7) / 8));
    for (std::size_t i = 0; i < pixels->size(); ++i) (*pixels)[i] = static_cast<uint8_t>(number * 31 + i);
    return {width, height, bits, std::move(pixels), recordOf(width, height, number)};
}

// The frames one recording would receive: `count` of one size, numbered from 0, one picture.
std::vector<Frame> framesOf(int count, int width, int height, int bits) {
    std::vector<Frame> frames{makeFrame(width, height, bits, 0)};
    for (int i = 1; i < count; ++i)
        frames.push_back({width, height, bits, frames[0].pixels, recordOf(width, height, static_cast<uint32_t>(i))});
    return frames;
}

// Stores the frames on a thread of their own, as the library calls, and returns each result.
std::vector<int> storeFromLibraryThread(CMultiDestWnd &window, const std::vector<Frame> &frames) {
    std::vector<int> results;
    std::thread library([&] {
        for (const Frame &frame : frames)
            results.push_back(
                window.storeFrame(frame.pixels->data(), frame.width, frame.height, frame.bits, frame.record));
    });
    library.join();
    return results;
}

// A clock that reads `first` at its first call and one millisecond more at each call after.
LocalClock steppingClock(LocalTime first) {
    return [next = first]() mutable {
        const LocalTime now = next;
        ++next.milliseconds;
        return now;
    };
}

const LocalTime kAfternoon{2026, 3, 2, 17, 14, 5, 9, 7};

// The view the window lives in, shown, with the window where the view puts it.
struct Harness {
    explicit Harness(LocalClock clock = steppingClock(kAfternoon)) {
        view.resize(1000, 700);
        window = new CMultiDestWnd(&view, QRect(210, 30, 790, 670), &display, std::move(clock));
        view.show();
    }
    QScrollBar *scrollBar() const { return window->findChild<QScrollBar *>(QString(), Qt::FindDirectChildrenOnly); }
    QLabel *label() const { return window->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly); }
    // Stores the frames and lets the window handle what storing posted to it.
    std::vector<int> record(const std::vector<Frame> &frames) {
        std::vector<int> results = storeFromLibraryThread(*window, frames);
        QCoreApplication::sendPostedEvents();
        return results;
    }
    // Moves the scroll bar's thumb as a drag would.
    void dragTo(int position) const { scrollBar()->setSliderPosition(position); }

    RecordingDisplay display;
    QWidget view;
    CMultiDestWnd *window;
};

}  // namespace

class MultiDestWndTest : public QObject {
    Q_OBJECT

private slots:
    void createdHiddenWithAnEmptyBar();
    void bufferCapacity_data();
    void bufferCapacity();
    void showingAgainDiscardsTheRecording();
    void aStaleStoreDoesNotReachTheNextRecording();
    void aFrameStoredWhileHiddenIsDropped();
    void minimisingAndRestoringKeepsTheRecording();
    void label_data();
    void label();
    void scrollBarRules_data();
    void scrollBarRules();
    void theDisplayIsHandedTheStoredFrame();
    void layoutAtResize_data();
    void layoutAtResize();
    void fullSizeDrawsThroughTheScrollView();
    void fullSizeWithoutAFrameClampsTo720By480();
    void theBandIsButtonFace();
};

void MultiDestWndTest::createdHiddenWithAnEmptyBar() {
    Harness harness;
    CMultiDestWnd &window = *harness.window;
    QVERIFY(window.isHidden());
    QCOMPARE(window.objectName(), QStringLiteral("MultiDestWnd"));
    QCOMPARE(window.geometry(), QRect(210, 30, 790, 670));
    QCOMPARE(harness.label()->text(), QStringLiteral("Frame 1 of 0"));
    QCOMPARE(harness.label()->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(harness.label()->font().weight(), QFont::Normal);
    QCOMPARE(harness.scrollBar()->orientation(), Qt::Horizontal);
    QCOMPARE(harness.scrollBar()->minimum(), 0);
    QCOMPARE(harness.scrollBar()->maximum(), 0);
    QCOMPARE(harness.scrollBar()->pageStep(), 1);
    QCOMPARE(harness.scrollBar()->value(), 0);
    QCOMPARE(harness.scrollBar()->geometry(), QRect(10, 520, 210, 20));
    QCOMPARE(harness.label()->geometry(), QRect(10, 550, 410, 30));
    QVERIFY(window.scrollView()->isHidden());
    QCOMPARE(window.scrollView()->scrollSizes(), QSize(720, 480));
    // Nothing is recorded before the tab first shows the window.
    QCOMPARE(storeFromLibraryThread(window, framesOf(1, 8, 8, 32)), std::vector<int>{0});
    QCoreApplication::sendPostedEvents();
    QCOMPARE(harness.display.framesHanded, 0);
}

void MultiDestWndTest::bufferCapacity_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("fitting");
    // 80 x 1658880 = 132710400 bytes; an 81st frame would end beyond 134217728.
    QTest::newRow("720x576, 4 bytes") << 720 << 576 << 32 << 80;
    QTest::newRow("720x480, 4 bytes") << 720 << 480 << 32 << 97;
    QTest::newRow("720x576, 8-bit grey") << 720 << 576 << 8 << 323;
    QTest::newRow("640x480, 10-bit in 2 bytes") << 640 << 480 << 10 << 218;
}

void MultiDestWndTest::bufferCapacity() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    QFETCH(int, fitting);
    Harness harness;
    harness.window->show();

    std::vector<int> expected(static_cast<std::size_t>(fitting), 0);
    expected.push_back(-1);
    QCOMPARE(harness.record(framesOf(fitting + 1, width, height, bits)), expected);

    // The one that did not fit is not stored: the newest on screen is the last that fitted.
    QCOMPARE(harness.display.framesHanded, fitting);
    QCOMPARE(harness.display.lastRecord.eventWord5, static_cast<uint32_t>(fitting - 1));
    QCOMPARE(harness.scrollBar()->maximum(), fitting - 1);
    QVERIFY(harness.label()->text().endsWith(QString("   [%1 of %1]").arg(fitting)));
}

void MultiDestWndTest::showingAgainDiscardsTheRecording() {
    Harness harness;
    harness.window->show();
    harness.record(framesOf(5, 16, 8, 32));
    QCOMPARE(harness.scrollBar()->maximum(), 4);

    harness.window->hide();
    harness.window->show();
    QCOMPARE(harness.scrollBar()->maximum(), 0);
    QCOMPARE(harness.scrollBar()->value(), 0);

    const Frame next = makeFrame(16, 8, 32, 77);
    harness.record({next});
    QVERIFY(harness.label()->text().endsWith(QStringLiteral("   [1 of 1]")));
    QCOMPARE(harness.display.lastRecord.eventWord5, 77u);
    QCOMPARE(harness.display.lastPixels, *next.pixels);
    // The first recording's frames are gone: there is nothing to step back to.
    const int handed = harness.display.framesHanded;
    harness.scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(harness.display.lastRecord.eventWord5, 77u);
    QCOMPARE(harness.display.framesHanded, handed + 1);
}

void MultiDestWndTest::aStaleStoreDoesNotReachTheNextRecording() {
    Harness harness;
    harness.window->show();
    // Stored, but the window has not yet handled what storing posted when the tab shows it anew.
    storeFromLibraryThread(*harness.window, framesOf(5, 16, 8, 32));
    harness.window->hide();
    harness.window->show();
    QCoreApplication::sendPostedEvents();

    QCOMPARE(harness.scrollBar()->maximum(), 0);
    QCOMPARE(harness.display.framesHanded, 0);
    QCOMPARE(harness.label()->text(), QStringLiteral("Frame 1 of 0"));
}

void MultiDestWndTest::aFrameStoredWhileHiddenIsDropped() {
    Harness harness;
    harness.window->show();
    harness.record(framesOf(3, 16, 8, 32));
    harness.window->hide();
    const int handed = harness.display.framesHanded;

    QCOMPARE(harness.record({makeFrame(16, 8, 32, 99)}), std::vector<int>{0});
    QCOMPARE(harness.display.framesHanded, handed);
    QCOMPARE(harness.scrollBar()->maximum(), 2);
    QVERIFY(harness.label()->text().endsWith(QStringLiteral("   [3 of 3]")));
}

// The window system hides and shows the window with its main window; the recording runs on.
void MultiDestWndTest::minimisingAndRestoringKeepsTheRecording() {
    Harness harness;
    harness.window->show();
    harness.record(framesOf(3, 16, 8, 32));

    // Handed to the window directly: sending would clear the spontaneous mark.
    QObject &window = *harness.window;
    QHideEvent minimised;
    QSpontaneKeyEvent::setSpontaneous(&minimised);
    window.event(&minimised);
    QShowEvent restored;
    QSpontaneKeyEvent::setSpontaneous(&restored);
    window.event(&restored);

    harness.record(framesOf(1, 16, 8, 32));
    QCOMPARE(harness.scrollBar()->maximum(), 3);
    QVERIFY(harness.label()->text().endsWith(QStringLiteral("   [4 of 4]")));
}

void MultiDestWndTest::label_data() {
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("millisecond");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("newest");
    QTest::newRow("afternoon") << 14 << 5 << 9 << 7 << "14:05:09.007   [1 of 12]"
                               << "14:05:09.018   [12 of 12]";
    QTest::newRow("an hour below 10 has one digit") << 9 << 5 << 9 << 7 << "9:05:09.007   [1 of 12]"
                                                    << "9:05:09.018   [12 of 12]";
    QTest::newRow("midnight") << 0 << 0 << 0 << 0 << "0:00:00.000   [1 of 12]"
                              << "0:00:00.011   [12 of 12]";
}

void MultiDestWndTest::label() {
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, second);
    QFETCH(int, millisecond);
    QFETCH(QString, first);
    QFETCH(QString, newest);
    LocalTime arrival = kAfternoon;
    arrival.hour = static_cast<uint16_t>(hour);
    arrival.minute = static_cast<uint16_t>(minute);
    arrival.second = static_cast<uint16_t>(second);
    arrival.milliseconds = static_cast<uint16_t>(millisecond);
    Harness harness(steppingClock(arrival));
    harness.window->show();

    harness.record(framesOf(12, 16, 8, 32));
    QCOMPARE(harness.label()->text(), newest);
    harness.dragTo(0);
    QCOMPARE(harness.label()->text(), first);
}

void MultiDestWndTest::scrollBarRules_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("thumb");
    QTest::addColumn<int>("expected");
    using A = QAbstractSlider;
    // Twelve frames: positions 0 to 11. The window's page is 1; a wider page shows the clamping.
    QTest::newRow("line left at frame 1 stays") << 1 << 0 << int(A::SliderSingleStepSub) << 0 << 0;
    QTest::newRow("line left") << 1 << 5 << int(A::SliderSingleStepSub) << 0 << 4;
    QTest::newRow("line right") << 1 << 5 << int(A::SliderSingleStepAdd) << 0 << 6;
    QTest::newRow("line right at the last stays") << 1 << 11 << int(A::SliderSingleStepAdd) << 0 << 11;
    QTest::newRow("page left") << 1 << 5 << int(A::SliderPageStepSub) << 0 << 4;
    QTest::newRow("page right at the last stays") << 1 << 11 << int(A::SliderPageStepAdd) << 0 << 11;
    QTest::newRow("wide page right") << 4 << 3 << int(A::SliderPageStepAdd) << 0 << 7;
    QTest::newRow("wide page right clamps") << 4 << 9 << int(A::SliderPageStepAdd) << 0 << 11;
    QTest::newRow("wide page left clamps") << 4 << 2 << int(A::SliderPageStepSub) << 0 << 0;
    QTest::newRow("left end steps one") << 1 << 5 << int(A::SliderToMinimum) << 0 << 4;
    QTest::newRow("left end at frame 1 stays") << 1 << 0 << int(A::SliderToMinimum) << 0 << 0;
    QTest::newRow("right end steps one") << 1 << 5 << int(A::SliderToMaximum) << 0 << 6;
    QTest::newRow("thumb") << 1 << 2 << int(A::SliderMove) << 9 << 9;
}

void MultiDestWndTest::scrollBarRules() {
    QFETCH(int, page);
    QFETCH(int, start);
    QFETCH(int, action);
    QFETCH(int, thumb);
    QFETCH(int, expected);
    Harness harness;
    harness.window->show();
    harness.record(framesOf(12, 16, 8, 32));
    harness.scrollBar()->setPageStep(page);
    harness.dragTo(start);
    QCOMPARE(harness.display.lastRecord.eventWord5, static_cast<uint32_t>(start));

    if (action == QAbstractSlider::SliderMove)
        harness.dragTo(thumb);
    else
        harness.scrollBar()->triggerAction(static_cast<QAbstractSlider::SliderAction>(action));

    QCOMPARE(harness.scrollBar()->value(), expected);
    QCOMPARE(harness.display.lastRecord.eventWord5, static_cast<uint32_t>(expected));
    QVERIFY2(harness.label()->text().endsWith(QString("   [%1 of 12]").arg(expected + 1)),
             qPrintable(harness.label()->text()));
}

// Frames of different depths lie back to back without touching each other.
void MultiDestWndTest::theDisplayIsHandedTheStoredFrame() {
    Harness harness;
    harness.window->show();
    const std::vector<Frame> frames{makeFrame(8, 4, 32, 0), makeFrame(6, 2, 16, 1), makeFrame(4, 4, 32, 2),
                                    makeFrame(12, 3, 8, 3)};
    harness.record(frames);

    for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
        harness.dragTo(i);
        const Frame &frame = frames[static_cast<std::size_t>(i)];
        QCOMPARE(harness.display.lastWidth, frame.width);
        QCOMPARE(harness.display.lastHeight, frame.height);
        QCOMPARE(harness.display.lastBits, frame.bits);
        QCOMPARE(harness.display.lastPixels, *frame.pixels);
        QCOMPARE(std::memcmp(&harness.display.lastRecord, &frame.record, sizeof(KvFrameInfo)), 0);
    }
}

void MultiDestWndTest::layoutAtResize_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("the view's area") << QSize(790, 670);
    QTest::newRow("smaller") << QSize(500, 300);
    QTest::newRow("larger") << QSize(1400, 1000);
}

void MultiDestWndTest::layoutAtResize() {
    QFETCH(QSize, size);
    Harness harness;
    harness.window->show();
    harness.window->resize(size);

    const int s = harness.scrollBar()->height();
    QCOMPARE(harness.scrollBar()->geometry(), QRect(10, size.height() - s - 10, size.width() - 20, s));
    QCOMPARE(harness.label()->geometry(), QRect(10, size.height() - s - 30, 300, 15));
    QCOMPARE(harness.window->scrollView()->geometry(), QRect(0, 0, size.width(), size.height() - 60));
    // Scaled to fit, the picture fills everything above the band.
    QVERIFY(harness.display.target.has_value());
    QCOMPARE(harness.display.target->window, harness.window);
    QVERIFY(!harness.display.target->source.has_value());
    QCOMPARE(harness.display.target->destination, std::optional<QRect>(QRect(0, 0, size.width(), size.height() - 60)));
}

void MultiDestWndTest::fullSizeDrawsThroughTheScrollView() {
    Harness harness;
    harness.window->show();
    harness.record({makeFrame(1600, 1200, 32, 0)});
    harness.window->setScaleToFit(false);

    CkvScrollView *scrollView = harness.window->scrollView();
    QVERIFY(scrollView->isVisible());
    QCOMPARE(scrollView->scrollSizes(), QSize(1600, 1200));
    const QRect client = scrollView->viewport()->rect();
    QCOMPARE(harness.display.target->window, scrollView->viewport());
    QCOMPARE(harness.display.target->source, std::optional<QRect>(QRect(QPoint(0, 0), client.size())));
    QCOMPARE(harness.display.target->destination, std::optional<QRect>(client));

    // A scroll moves the part of the frame drawn and asks for a picture at once.
    const int redraws = harness.display.redraws;
    scrollView->horizontalScrollBar()->setValue(100);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(harness.display.target->source, std::optional<QRect>(QRect(QPoint(100, 0), client.size())));
    QCOMPARE(harness.display.redraws, redraws + 1);

    // Shown again at full size, as the tab does, the frame last shown keeps its scroll view.
    harness.window->hide();
    harness.window->resize(700, 500);
    harness.display.target.reset();
    harness.window->show();
    QVERIFY(scrollView->isVisible());
    QCOMPARE(scrollView->geometry(), QRect(0, 0, 700, 440));
    QCOMPARE(harness.display.target->window, scrollView->viewport());
    QCOMPARE(harness.display.target->destination, std::optional<QRect>(scrollView->viewport()->rect()));

    // Back to scaled: the scroll view goes and the window's own area takes the picture.
    harness.window->setScaleToFit(true);
    QVERIFY(scrollView->isHidden());
    QCOMPARE(harness.display.target->window, harness.window);
}

void MultiDestWndTest::fullSizeWithoutAFrameClampsTo720By480() {
    Harness harness;
    harness.window->show();
    harness.window->resize(1000, 800);
    harness.window->setScaleToFit(false);

    QCOMPARE(harness.display.target->window, harness.window->scrollView()->viewport());
    QCOMPARE(harness.display.target->destination, std::optional<QRect>(QRect(0, 0, 720, 480)));
}

// The window's own painting, without the scroll bar and label Qt paints over it.
void MultiDestWndTest::theBandIsButtonFace() {
    Harness harness;
    const QColor face(12, 200, 34);
    QPalette palette = harness.window->palette();
    palette.setColor(QPalette::Button, face);
    harness.window->setPalette(palette);
    harness.window->show();

    QImage picture(harness.window->size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    harness.window->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    const int h = picture.height();
    const int w = picture.width();
    for (const QPoint corner : {QPoint(0, h - 60), QPoint(w - 1, h - 60), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
        QCOMPARE(picture.pixelColor(corner), face);
    // Above the band the window paints nothing: the display object draws the picture there.
    QCOMPARE(picture.pixelColor(w / 2, h - 61), QColor(Qt::black));
}

QTEST_MAIN(MultiDestWndTest)
#include "multi_dest_wnd_test.moc"
