// Korvoscope end to end: the application, its main window and view over the real library and
// korvo-emulator, driven as a user drives it (menu commands, clicks on the side bar and the
// tabs, the board's trigger line) and checked by what the window shows and what the boards
// and files say. Each test function runs in a process of its own (ctest starts one function
// per process): the library scans the boards once per process and keeps the device memory of
// the first machine it met. XDG_CONFIG_HOME points into a fresh directory, so neither the
// boards' configuration file nor the window's settings of the user are touched.
#include "app/child_view.h"
#include "app/command_ids.h"
#include "app/command_menu.h"
#include "app/korvoscope_app.h"
#include "app/main_frame.h"
#include "app/save_file_dialog.h"
#include "app/status_line.h"
#include "controls/message_box.h"
#include "controls/xp_sidebar.h"
#include "controls/xp_tab.h"
#include "emulator_process.h"
#include "live/kv_scroll_view.h"
#include "live/multi_dest_wnd.h"
#include "model/analog_config.h"
#include "model/cedar_config.h"
#include "pages/cam_cfg_dlg.h"
#include "pattern.h"

#include <korvo/korvo.h>

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QtTest>
#include <tiffio.h>

using namespace korvo::viewer;
using korvo::test::ReadStats;
using korvo::test::RunningEmulator;
using korvo::test::TempDir;

namespace {

// Generous: sanitizer builds on a shared machine are slow.
constexpr int kTimeoutMs = 20000;
// Two Alders (MODEL:VARIANT, one board each) for the tests that drive board 0: board 1 is the
// test's own clock.
const std::vector<std::string> kTwoAlders = {"--boards", "alder:2,alder:2", "--fps", "200"};

struct ShownBox {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
};

// A second board the test captures from itself, as a clock of frame periods: "the board's
// frame count did not move while this board delivered N frames" is a handshake, not a guess
// at how long to wait.
class FrameClock {
public:
    explicit FrameClock(int boardIndex) : device_(kvOpenDevice(&KVDEVICE_ALDER, boardIndex)) {
        destination_ = kvCreateDestFromBuffer(buffer_.data(), 720, 480, KV_FORMAT_RGB32);
        kvSetDestCallback(destination_, &FrameClock::tick, this);
        connection_ =
            kvCreateSurfaceConnection(kvSetDeviceInput(device_, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 0), destination_);
        kvCapture(device_, 1);
    }
    ~FrameClock() {
        kvCapture(device_, 0);
        kvDeleteSurfaceConnection(connection_);
        kvDeleteDest(destination_);
        kvCloseDevice(device_);
    }
    // Waits until this board has delivered `periods` more frames.
    bool wait(int periods) {
        const uint64_t until = ticks_ + uint64_t(periods);
        return QTest::qWaitFor([&] { return ticks_ >= until; }, kTimeoutMs);
    }

private:
    static int32_t tick(void *context, const KvFrameInfo *) {
        ++static_cast<FrameClock *>(context)->ticks_;
        return 0;
    }

    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(720 * 480 * 4);
    KvHandle device_;
    KvHandle destination_ = 0;
    KvHandle connection_ = 0;
    std::atomic<uint64_t> ticks_ = 0;
};

// The viewer as a user starts it, with the boards of `emulatorArguments` (none: no emulator
// and a runtime directory without boards) and message boxes and save dialogs answered by the
// test.
class Korvoscope {
public:
    explicit Korvoscope(const std::vector<std::string> &emulatorArguments,
                        const std::function<void()> &beforeStart = {}) {
        qputenv("XDG_CONFIG_HOME", home_.Path().c_str());
        if (emulatorArguments.empty())
            qputenv("KORVO_RUNTIME_DIR", noBoards_.Path().c_str());
        else
            emulator_ = std::make_unique<RunningEmulator>(emulatorArguments);
        setMessageBoxHook([this](const QString &text, const QString &caption, QMessageBox::Icon icon) {
            boxes.push_back({text, caption, icon});
        });
        if (beforeStart) beforeStart();
        app_ = std::make_unique<CKorvoscopeApp>();
        app_->initInstance();
        QVERIFY(QTest::qWaitForWindowExposed(&frame()));
    }
    ~Korvoscope() {
        app_.reset();
        setMessageBoxHook(nullptr);
        setSaveDialogHook(nullptr);
    }

    CMainFrame &frame() const { return app_->mainFrame(); }
    CChildView &view() const { return frame().view(); }
    const RunningEmulator &emulator() const { return *emulator_; }
    const std::string &home() const { return home_.Path(); }
    uint64_t boardFrames(unsigned board) const { return ReadStats(*emulator_, board).at("frames"); }
    uint64_t viewerFrames() const { return view().frameCounts().frames(); }

    QStringList items(int section) const {
        QStringList texts;
        for (const auto &item : view().sideBar().section(section)->items()) texts << item.text;
        return texts;
    }
    void clickItem(int section, int item) {
        const QRect rect = view().sideBar().section(section)->items().at(item).rect;
        QTest::mouseClick(&view().sideBar(), Qt::LeftButton, {}, rect.center());
    }
    void clickTab(int tab) {
        QTest::mouseClick(&view().tabBar(), Qt::LeftButton, {}, view().tabBar().items().at(tab).rect.center());
    }
    void trigger(int level) { QCOMPARE(emulator_->Ctl({"trigger", "0", "0", std::to_string(level)}).exitCode, 0); }

    std::vector<ShownBox> boxes;

private:
    TempDir home_;
    TempDir noBoards_;
    std::unique_ptr<RunningEmulator> emulator_;
    std::unique_ptr<CKorvoscopeApp> app_;
};

// At start the analog page applies the adjustments stored for the input; never stored, they are
// 0x7F00 (the decoder's level 127) and hue 0 (no turn), which the pattern turns around 128.
constexpr korvo::pattern::Adjustments kNeverStoredAdjustments{127, 127, 127, 128};

// The emulator's picture of the board's first input under those adjustments, at (x, y).
QColor patternColour(int x, int y, int width, int height) {
    const korvo::pattern::Layout layout =
        korvo::pattern::StandardLayout(KV_FORMAT_RGB24, uint32_t(width), uint32_t(height));
    std::vector<uint8_t> drawn(layout.Size());
    korvo::pattern::Generator(layout, kNeverStoredAdjustments, {0, 0}).Render(0, drawn);
    const uint8_t *bgr = &drawn[size_t(y) * layout.planes[0].pitch + size_t(x) * 3];
    return QColor(bgr[2], bgr[1], bgr[0]);
}

// The bars, sampled halfway down the bars in the middle of each.
void expectBars(const QImage &picture, int width, int height) {
    const int y = int(korvo::pattern::GeometryOf(uint32_t(width), uint32_t(height)).barsBottom / 2);
    for (int bar = 0; bar < 8; ++bar) {
        const int x = (2 * bar + 1) * width / 16;
        const QColor seen = picture.pixelColor(x, y);
        const QColor expected = patternColour(x, y, width, height);
        QVERIFY2(qAbs(seen.red() - expected.red()) <= 2 && qAbs(seen.green() - expected.green()) <= 2 &&
                     qAbs(seen.blue() - expected.blue()) <= 2,
                 qPrintable(QStringLiteral("bar %1 at (%2, %3) is %4, not %5")
                                .arg(bar)
                                .arg(x)
                                .arg(y)
                                .arg(seen.name(), expected.name())));
    }
}

QAction *menuItem(const Korvoscope &viewer, int id) { return viewer.frame().menu().action(id); }

}  // namespace

class KorvoscopeTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithoutBoardsShowingTheMessageOnce();
    void listsTheBoardsAndTheInputUnderTheMenu();
    void framesReachTheLiveViewAsTheEmulatorsPattern();
    void resizeKeepsTheSideBarAndMovesTheRest();
    void birchIsListedScaledToFitWithTheCameraLinkPage();
    void clickingTheSelectedTabDoesNothing();
    void triggeredCaptureFreezesUntilLive();
    void triggeredMultiBufferSwitchesToTheRecording();
    void pauseThenLiveRestartsCapture();
    void multiBufferHoldsEightyPalFramesAndStopsCapture();
    void saveCommandsWriteFilesTheToolsOpen();
    void cancellingASaveWritesNothingAndCaptureGoesOn();
    void aboutBoxComesFromTheHelpMenu();
    void windowPlacementIsRememberedAcrossRuns();
};

void KorvoscopeTest::startsWithoutBoardsShowingTheMessageOnce() {
    Korvoscope viewer({});
    QCOMPARE(viewer.boxes.size(), size_t(1));
    QCOMPARE(viewer.boxes[0].text, QStringLiteral("No devices detected"));
    QCOMPARE(viewer.boxes[0].caption, QStringLiteral("Korvoscope"));
    QCOMPARE(viewer.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(viewer.items(CChildView::kSectionDevices), QStringList());
    QCOMPARE(viewer.items(CChildView::kSectionInputs), QStringList());
    QCOMPARE(viewer.items(CChildView::kSectionCapture),
             QStringList({"Live", "Pause", "Triggered Capture", "Triggered Multi-Buffer"}));
    QCOMPARE(viewer.frame().windowTitle(), QStringLiteral("Korvoscope"));
    // The idle window takes the capture items without a board to act on.
    viewer.clickItem(CChildView::kSectionCapture, CChildView::kItemLive);
    QVERIFY(!viewer.view().capturing());
    QCOMPARE(viewer.boxes.size(), size_t(1));
}

void KorvoscopeTest::listsTheBoardsAndTheInputUnderTheMenu() {
    // MODEL:VARIANT, one board each.
    Korvoscope viewer({"--boards", "alder:2,alder:2,cedar:1"});
    QVERIFY(viewer.boxes.empty());
    QCOMPARE(viewer.items(CChildView::kSectionDevices), QStringList({"Alder (1)", "Alder (2)", "Cedar (1)"}));
    QCOMPARE(viewer.items(CChildView::kSectionInputs), QStringList({"Composite NTSC CCIR"}));
    QCOMPARE(viewer.items(CChildView::kSectionDetails), QStringList({"Korvoscope v 1.4.5"}));
    QStringList tabs;
    for (const auto &tab : viewer.view().tabBar().items()) tabs << tab.text;
    QCOMPARE(tabs, QStringList({"Live", "Multi-buffer Capture", "Camera Config"}));
    QCOMPARE(viewer.view().tabBar().selectedIndex(), 0);

    // Menu 128, in order; no item has a shortcut key.
    const QList<QAction *> menus = viewer.frame().menuBar()->actions();
    QCOMPARE(menus.at(0)->text(), QStringLiteral("&File"));
    QStringList file;
    for (QAction *item : menus.at(0)->menu()->actions()) file << (item->isSeparator() ? "-" : item->text());
    QCOMPARE(file, QStringList({"&Save Bitmap", "S&ave 8-bit Bitmap", "Save &JPEG", "Save &TIFF", "-", "E&xit"}));
    QCOMPARE(menus.at(1)->text(), QStringLiteral("&View"));
    QMenu *video = menus.at(1)->menu()->actions().at(0)->menu();
    QCOMPARE(menus.at(1)->menu()->actions().at(0)->text(), QStringLiteral("&Video"));
    QCOMPARE(video->actions().at(0)->text(), QStringLiteral("&Scale To Fit"));
    QCOMPARE(video->actions().at(1)->text(), QStringLiteral("Fu&ll Size"));
    for (int id : {ID_FILE_SAVEBITMAP, ID_FILE_SAVE8BITBITMAP, ID_FILE_SAVEJPEG, ID_FILE_SAVETIFF, ID_APP_EXIT,
                   ID_VIDEO_SCALETOFIT, ID_VIDEO_FULLSIZE})
        QVERIFY(menuItem(viewer, id)->shortcut().isEmpty());
    QVERIFY(menuItem(viewer, ID_FILE_SAVETIFF)->isEnabled());

    // An Alder starts at full size; the modes' marks follow the commands, one at a time.
    QVERIFY(menuItem(viewer, ID_VIDEO_FULLSIZE)->isChecked());
    QVERIFY(!menuItem(viewer, ID_VIDEO_SCALETOFIT)->isChecked());
    QVERIFY(viewer.view().scrollView().isVisible());
    menuItem(viewer, ID_VIDEO_SCALETOFIT)->trigger();
    QVERIFY(menuItem(viewer, ID_VIDEO_SCALETOFIT)->isChecked());
    QVERIFY(!menuItem(viewer, ID_VIDEO_FULLSIZE)->isChecked());
    QVERIFY(!viewer.view().scrollView().isVisible());
    menuItem(viewer, ID_VIDEO_SCALETOFIT)->trigger();
    QVERIFY(menuItem(viewer, ID_VIDEO_SCALETOFIT)->isChecked());
    QVERIFY(!menuItem(viewer, ID_VIDEO_FULLSIZE)->isChecked());

    // The Cedar's input, once chosen.
    viewer.clickItem(CChildView::kSectionDevices, 2);
    QCOMPARE(viewer.items(CChildView::kSectionInputs), QStringList({"Cedar Input"}));
    QTRY_VERIFY_WITH_TIMEOUT(viewer.viewerFrames() > 0, kTimeoutMs);
}

void KorvoscopeTest::framesReachTheLiveViewAsTheEmulatorsPattern() {
    Korvoscope viewer(kTwoAlders);
    QTRY_VERIFY_WITH_TIMEOUT(viewer.viewerFrames() >= 3, kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(viewer.view().imageSize() == QSize(720, 480), kTimeoutMs);
    // Full size: the frame at its own size in the scroll view's top left corner.
    expectBars(viewer.view().scrollView().viewport()->grab().toImage(), 720, 480);
    // Scaled to fit: the frame fills the view right of the side bar and below the tabs (taken
    // from the whole window, as the user sees it).
    menuItem(viewer, ID_VIDEO_SCALETOFIT)->trigger();
    const int tabH = viewer.view().tabBar().height();
    const QRect area(viewer.view().mapTo(&viewer.frame(), QPoint(CChildView::kSideBarWidth, tabH)),
                     QSize(viewer.view().width() - CChildView::kSideBarWidth, viewer.view().height() - tabH));
    const QImage picture = viewer.frame().grab().toImage().copy(area);
    expectBars(picture.scaled(720, 480), 720, 480);
    QTRY_VERIFY_WITH_TIMEOUT(viewer.frame().statusLine().text().startsWith("720 x 480"), kTimeoutMs);
    QVERIFY(viewer.frame().statusLine().text().contains("capturing"));
}

void KorvoscopeTest::resizeKeepsTheSideBarAndMovesTheRest() {
    Korvoscope viewer(kTwoAlders);
    CChildView &view = viewer.view();
    for (QSize size : {QSize(1100, 800), QSize(640, 480), QSize(1280, 1000)}) {
        viewer.frame().resize(size);
        QTRY_COMPARE_WITH_TIMEOUT(viewer.frame().size(), size, kTimeoutMs);
        const int cx = view.width(), cy = view.height();
        const int tabH = view.tabBar().height();
        QVERIFY(tabH > 0);
        QCOMPARE(view.sideBar().geometry(), QRect(0, 0, 210, cy));
        QCOMPARE(view.tabBar().geometry(), QRect(210, 0, cx - 210, tabH));
        QCOMPARE(view.scrollView().geometry(), QRect(210, tabH, cx - 210, cy - tabH));
        QCOMPARE(view.multiBufferWindow().geometry(), QRect(210, tabH, cx - 210, cy - tabH));
    }
}

// Birch boards are listed too; their picture follows the window, so they start scaled to fit,
// and the Camera Config tab shows the Camera Link page with its preview at 730 x 500.
void KorvoscopeTest::birchIsListedScaledToFitWithTheCameraLinkPage() {
    Korvoscope viewer({"--boards", "birch:5"});
    QVERIFY(viewer.boxes.empty());
    QCOMPARE(viewer.items(CChildView::kSectionDevices), QStringList({"Birch (1)"}));
    QVERIFY(menuItem(viewer, ID_VIDEO_SCALETOFIT)->isChecked());
    QVERIFY(!menuItem(viewer, ID_VIDEO_FULLSIZE)->isChecked());
    QVERIFY(!viewer.view().scrollView().isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(viewer.viewerFrames() > 0, kTimeoutMs);
    viewer.clickTab(CChildView::kTabCameraConfig);
    auto *page = qobject_cast<CConfigPage *>(viewer.view().currentPage());
    QVERIFY(page != nullptr);
    QCOMPARE(page->dialogId(), CCamCfgDlg::IDD);
    QVERIFY(page->isVisible());
    QCOMPARE(page->pos(), QPoint(CChildView::kSideBarWidth, viewer.view().tabBar().height()));
    QCOMPARE(page->previewBox()->size(), QSize(730, 500));
    const uint64_t seen = viewer.viewerFrames();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.viewerFrames() > seen + 3, kTimeoutMs);

    // Apply stores the page's record as the Birch's camera configuration, and the view takes
    // the input again with it: the picture takes the record's size.
    const std::pair<int, const char *> edits[] = {{CCamCfgDlg::IDC_WIDTH, "320"},
                                                  {CCamCfgDlg::IDC_HEIGHT, "240"},
                                                  {CCamCfgDlg::IDC_CONFIGURATION_NAME, "Line Cam"}};
    for (const auto &[id, text] : edits) {
        auto *edit = qobject_cast<QLineEdit *>(page->control(id));
        QVERIFY(edit != nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QTest::mouseClick(qobject_cast<QAbstractButton *>(page->control(CCamCfgDlg::IDC_APPLY)), Qt::LeftButton);
    QVERIFY(viewer.boxes.empty());
    QCOMPARE(viewer.view().scrollView().scrollSizes(), QSize(320, 240));
    QVERIFY(viewer.view().capturing());
    const uint64_t applied = viewer.viewerFrames();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.viewerFrames() > applied + 3, kTimeoutMs);
}

// The multi-buffer tab empties its recording whenever it is shown: clicking it again while it
// shows would empty it, and must not.
void KorvoscopeTest::clickingTheSelectedTabDoesNothing() {
    Korvoscope viewer(kTwoAlders);
    viewer.clickTab(CChildView::kTabMultiBuffer);
    QCOMPARE(viewer.view().currentPage(), &viewer.view().multiBufferWindow());
    auto *scrollBar = viewer.view().multiBufferWindow().findChild<QScrollBar *>();
    QTRY_VERIFY_WITH_TIMEOUT(scrollBar->maximum() >= 5, kTimeoutMs);
    viewer.clickItem(CChildView::kSectionCapture, CChildView::kItemPause);
    const int recorded = scrollBar->maximum();
    viewer.clickTab(CChildView::kTabMultiBuffer);
    QCOMPARE(viewer.view().tabBar().selectedIndex(), int(CChildView::kTabMultiBuffer));
    QCOMPARE(viewer.view().currentPage(), &viewer.view().multiBufferWindow());
    QVERIFY(scrollBar->maximum() >= recorded);
}

void KorvoscopeTest::triggeredCaptureFreezesUntilLive() {
    Korvoscope viewer(kTwoAlders);
    FrameClock clock(1);
    QTRY_VERIFY_WITH_TIMEOUT(viewer.viewerFrames() > 0, kTimeoutMs);
    viewer.clickItem(CChildView::kSectionCapture, CChildView::kItemTriggeredCapture);
    QCOMPARE(viewer.items(CChildView::kSectionCapture).at(2), QStringLiteral("» Triggered Capture «"));
    // No trigger yet, or the line high: the picture runs.
    uint64_t seen = viewer.viewerFrames();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.viewerFrames() > seen + 3, kTimeoutMs);
    viewer.trigger(1);
    seen = viewer.viewerFrames();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.viewerFrames() > seen + 3, kTimeoutMs);
    // Level 0: one more frame is shown, then the picture stays. A board delivers a frame only
    // once the previous one was given back, so two frames of board 0 after the edge mean the
    // view has had the frames that followed it.
    viewer.trigger(0);
    const uint64_t atEdge = viewer.boardFrames(0);
    QTRY_VERIFY_WITH_TIMEOUT(viewer.boardFrames(0) >= atEdge + 2, kTimeoutMs);
    const uint64_t frozen = viewer.viewerFrames();
    QVERIFY(clock.wait(20));
    QVERIFY(viewer.boardFrames(0) >= atEdge + 10);
    QCOMPARE(viewer.viewerFrames(), frozen);
    // Live opens the gate again.
    viewer.clickItem(CChildView::kSectionCapture, CChildView::kItemLive);
    QCOMPARE(viewer.items(CChildView::kSectionCapture).at(2), QStringLiteral("Triggered Capture"));
    QTRY_VERIFY_WITH_TIMEOUT(viewer.viewerFrames() > frozen + 3, kTimeoutMs);
}

void KorvoscopeTest::triggeredMultiBufferSwitchesToTheRecording() {
    Korvoscope viewer(kTwoAlders);
    viewer.clickItem(CChildView::kSectionCapture, CChildView::kItemTriggeredMultiBuffer);
    QCOMPARE(viewer.items(CChildView::kSectionCapture).at(3), QStringLiteral("» Triggered Multi-Buffer «"));
    viewer.trigger(1);
    viewer.trigger(0);
    QTRY_COMPARE_WITH_TIMEOUT(viewer.view().tabBar().selectedIndex(), int(CChildView::kTabMultiBuffer), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(viewer.view().currentPage(), &viewer.view().multiBufferWindow(), kTimeoutMs);
    auto *scrollBar = viewer.view().multiBufferWindow().findChild<QScrollBar *>();
    QTRY_VERIFY_WITH_TIMEOUT(scrollBar->maximum() >= 3, kTimeoutMs);
    // Live leaves the recording and resets the item.
    viewer.clickItem(CChildView::kSectionCapture, CChildView::kItemLive);
    QCOMPARE(viewer.view().tabBar().selectedIndex(), int(CChildView::kTabLive));
    QCOMPARE(viewer.view().currentPage(), nullptr);
    QCOMPARE(viewer.items(CChildView::kSectionCapture).at(3), QStringLiteral("Triggered Multi-Buffer"));
}

void KorvoscopeTest::pauseThenLiveRestartsCapture() {
    Korvoscope viewer(kTwoAlders);
    FrameClock clock(1);
    QTRY_VERIFY_WITH_TIMEOUT(viewer.viewerFrames() > 0, kTimeoutMs);
    viewer.clickItem(CChildView::kSectionCapture, CChildView::kItemPause);
    QVERIFY(!viewer.view().capturing());
    QVERIFY(viewer.frame().statusLine().text().contains("capture stopped"));
    const uint64_t paused = viewer.boardFrames(0);
    QVERIFY(clock.wait(20));
    QVERIFY(viewer.boardFrames(0) <= paused + 1);
    viewer.clickItem(CChildView::kSectionCapture, CChildView::kItemLive);
    QVERIFY(viewer.view().capturing());
    QTRY_VERIFY_WITH_TIMEOUT(viewer.boardFrames(0) > paused + 5, kTimeoutMs);
}

void KorvoscopeTest::multiBufferHoldsEightyPalFramesAndStopsCapture() {
    // The analog default input stored as composite PAL: 720 x 576 frames of 4 bytes.
    Korvoscope viewer(kTwoAlders, [] {
        CAnalogConfig analog;
        QCOMPARE(analog.Open(nullptr), KV_S_OK);
        QCOMPARE(analog.StoreDefaultSelection(KV_SOURCE_CONFIG_COMPOSITE_PAL, 0, 0), KV_S_OK);
        analog.Close();
    });
    QCOMPARE(viewer.items(CChildView::kSectionInputs), QStringList({"Composite PAL CCIR"}));
    FrameClock clock(1);
    viewer.clickTab(CChildView::kTabMultiBuffer);
    auto *label = viewer.view().multiBufferWindow().findChild<QLabel *>();
    QTRY_COMPARE_WITH_TIMEOUT(viewer.view().capturing(), false, kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(label->text().endsWith("   [80 of 80]"), kTimeoutMs);
    QVERIFY2(
        QRegularExpression("^\\d{1,2}:\\d\\d:\\d\\d\\.\\d\\d\\d   \\[80 of 80\\]$").match(label->text()).hasMatch(),
        qPrintable(label->text()));
    QCOMPARE(viewer.view().imageSize(), QSize(720, 576));
    QVERIFY(viewer.frame().statusLine().text().contains("capture stopped"));
    // The board stays stopped while the clock board runs on.
    const uint64_t stopped = viewer.boardFrames(0);
    QVERIFY(clock.wait(20));
    QVERIFY(viewer.boardFrames(0) <= stopped + 1);
    QVERIFY(label->text().endsWith("   [80 of 80]"));
}

void KorvoscopeTest::saveCommandsWriteFilesTheToolsOpen() {
    Korvoscope viewer(kTwoAlders);
    QTRY_VERIFY_WITH_TIMEOUT(viewer.viewerFrames() >= 3, kTimeoutMs);
    const std::filesystem::path folder = viewer.home();
    struct SaveCase {
        int command;
        const char *name;
        const char *filter;
        const char *suffix;
    };
    const SaveCase cases[] = {
        {ID_FILE_SAVEBITMAP, "frame", "Bitmap Files (*.bmp)", "bmp"},
        {ID_FILE_SAVE8BITBITMAP, "grey", "Bitmap Files (*.bmp)", "bmp"},
        {ID_FILE_SAVEJPEG, "frame", "JPEG Files (*.jpg)", "jpg"},
        {ID_FILE_SAVETIFF, "frame", "TIFF Files (*.tif)", "tif"},
    };
    for (const SaveCase &save : cases) {
        bool asked = false, pausedWhileAsked = false;
        setSaveDialogHook([&](QFileDialog &dialog) {
            asked = true;
            pausedWhileAsked = !viewer.view().capturing();
            // The configured dialog: a save dialog of the kind's filter and extension.
            if (dialog.acceptMode() != QFileDialog::AcceptSave || dialog.nameFilters() != QStringList(save.filter) ||
                dialog.defaultSuffix() != QString(save.suffix))
                return int(QDialog::Rejected);
            dialog.selectFile(QString::fromStdString((folder / save.name).string()));
            return int(QDialog::Accepted);
        });
        viewer.frame().onCommand(save.command);
        QVERIFY2(viewer.boxes.empty(), qPrintable(viewer.boxes.empty() ? QString() : viewer.boxes[0].text));
        QVERIFY(asked);
        QVERIFY2(pausedWhileAsked, "capture pauses while the user chooses");
        QVERIFY(viewer.view().capturing());
    }
    QVERIFY(viewer.boxes.empty());

    const QImage bitmap((folder / "frame.bmp").c_str());
    QCOMPARE(bitmap.size(), QSize(720, 480));
    QCOMPARE(std::filesystem::file_size(folder / "frame.bmp"), uintmax_t(54 + 720 * 480 * 4));
    expectBars(bitmap, 720, 480);
    const QImage grey((folder / "grey.bmp").c_str());
    QCOMPARE(grey.size(), QSize(720, 480));
    QCOMPARE(grey.format(), QImage::Format_Indexed8);
    QCOMPARE(std::filesystem::file_size(folder / "grey.bmp"), uintmax_t(1078 + 720 * 480));
    const QImage jpeg((folder / "frame.jpg").c_str(), "JPEG");
    QCOMPARE(jpeg.size(), QSize(720, 480));
    const auto redBar = jpeg.pixelColor(11 * 720 / 16, 160);
    QVERIFY2(redBar.red() > 150 && redBar.green() < 40 && redBar.blue() < 40, qPrintable(redBar.name()));

    TIFF *tiff = TIFFOpen((folder / "frame.tif").c_str(), "r");
    QVERIFY(tiff != nullptr);
    uint32_t width = 0, height = 0;
    uint16_t compression = 0, photometric = 0, samples = 0, bits = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    // A compressed strip is read from its start.
    std::vector<uint8_t> row(TIFFScanlineSize(tiff));
    for (uint32_t line = 0; line <= 160; ++line) QCOMPARE(TIFFReadScanline(tiff, row.data(), line, 0), 1);
    TIFFClose(tiff);
    QCOMPARE(QSize(int(width), int(height)), QSize(720, 480));
    QCOMPARE(compression, uint16_t(COMPRESSION_LZW));
    QCOMPARE(photometric, uint16_t(PHOTOMETRIC_RGB));
    QCOMPARE(samples, uint16_t(3));
    QCOMPARE(bits, uint16_t(8));
    const int red = 11 * 720 / 16 * 3;
    QCOMPARE(QColor(row[red], row[red + 1], row[red + 2]), patternColour(11 * 720 / 16, 160, 720, 480));

    // A folder that is not there: the user is told, once.
    setSaveDialogHook([&](QFileDialog &dialog) {
        dialog.selectFile(QString::fromStdString((folder / "gone" / "frame.bmp").string()));
        return int(QDialog::Accepted);
    });
    viewer.frame().onCommand(ID_FILE_SAVEBITMAP);
    QCOMPARE(viewer.boxes.size(), size_t(1));
    QCOMPARE(viewer.boxes[0].text, QStringLiteral("Error saving the file"));
    QCOMPARE(viewer.boxes[0].caption, QStringLiteral("Korvoscope"));
    QVERIFY(viewer.view().capturing());
}

void KorvoscopeTest::cancellingASaveWritesNothingAndCaptureGoesOn() {
    Korvoscope viewer(kTwoAlders);
    QTRY_VERIFY_WITH_TIMEOUT(viewer.viewerFrames() > 0, kTimeoutMs);
    const std::filesystem::path file = std::filesystem::path(viewer.home()) / "cancelled.jpg";
    setSaveDialogHook([&](QFileDialog &dialog) {
        dialog.selectFile(QString::fromStdString(file.string()));
        return int(QDialog::Rejected);
    });
    viewer.frame().onCommand(ID_FILE_SAVEJPEG);
    QVERIFY(!std::filesystem::exists(file));
    QVERIFY(viewer.boxes.empty());
    QVERIFY(viewer.view().capturing());
    const uint64_t seen = viewer.viewerFrames();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.viewerFrames() > seen + 3, kTimeoutMs);
}

void KorvoscopeTest::aboutBoxComesFromTheHelpMenu() {
    Korvoscope viewer({});
    QString caption, text;
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box != nullptr);
        caption = box->windowTitle();
        for (auto *label : box->findChildren<QLabel *>())
            if (!label->text().isEmpty()) text = label->text();
        static_cast<QDialog *>(box)->accept();
    });
    menuItem(viewer, ID_APP_ABOUT)->trigger();
    QCOMPARE(caption, QStringLiteral("About Korvoscope"));
    QCOMPARE(text, QStringLiteral("Korvoscope Version 1.2"));
}

void KorvoscopeTest::windowPlacementIsRememberedAcrossRuns() {
    TempDir settings;
    const auto useSettings = [&] { qputenv("XDG_CONFIG_HOME", settings.Path().c_str()); };
    const QRect placed(60, 70, 900, 640);
    {
        Korvoscope first({}, useSettings);
        first.frame().setGeometry(placed);
        QTRY_COMPARE_WITH_TIMEOUT(first.frame().geometry(), placed, kTimeoutMs);
        menuItem(first, ID_APP_EXIT)->trigger();
        QVERIFY(!first.frame().isVisible());
    }
    Korvoscope second({}, useSettings);
    QCOMPARE(second.frame().geometry(), placed);
    // In the user's own settings, not in the boards' configuration file.
    QVERIFY(std::filesystem::exists(settings.Path() + "/Korvo/Korvoscope.conf"));
    const std::string boardsFile = settings.Path() + "/korvo/kvconfig.kvx";
    if (std::filesystem::exists(boardsFile)) {
        QFile file(QString::fromStdString(boardsFile));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("geometry"));
    }
}

// QtTest's watchdog thread reads the environment at the start of every test function, while
// the function itself sets variables; glibc's setenv moves the environment array when it adds
// a variable, under the reader's feet. Both variables the tests set therefore exist before the
// watchdog starts, so later settings only replace a value in place.
int main(int argc, char **argv) {
    TempDir outside;
    for (const char *name : {"XDG_CONFIG_HOME", "KORVO_RUNTIME_DIR"}) setenv(name, outside.Path().c_str(), 1);
    QApplication application(argc, argv);
    KorvoscopeTest tests;
    return QTest::qExec(&tests, argc, argv);
}
#include "app_test.moc"
