// Takes a picture of Korvoscope's main window in one state, for docs/screenshots: the live tab,
// the multi-buffer tab with a recording, a Cedar's quad view, or the board's page under the
// "Camera Config" tab. It runs the real application
// against the emulator the caller started (scripts/screenshots, under Xvfb) and waits for the
// frames by handshake before it grabs the window.
//
//     korvoscope_shot live|multibuffer|quad|config OUTPUT.png
//
// XDG_CONFIG_HOME should name a scratch folder: the quad view is stored there as the Cedar's
// default source before the viewer starts.
#include "app/child_view.h"
#include "app/korvoscope_app.h"
#include "app/main_frame.h"
#include "app/status_line.h"
#include "controls/xp_tab.h"
#include "live/multi_dest_wnd.h"
#include "model/cedar_config.h"

#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QScrollBar>
#include <QtTest>

using namespace korvo::viewer;

namespace {

constexpr int kTimeoutMs = 30000;
constexpr QSize kWindowSize(1024, 768);  // the window's first size

bool storeQuadView() {
    CCedarConfig cedar;
    if (cedar.Open(nullptr) != KV_S_OK) return false;
    cedar.StoreDefaultSelection(KV_SOURCE_CONFIG_COMPOSITE_NTSC, CCedarConfig::kQuadSource, 0);
    cedar.Close();
    return true;
}

bool framesShown(const CChildView &view, uint64_t count) {
    return QTest::qWaitFor([&] { return view.frameCounts().frames() >= count; }, kTimeoutMs);
}

}  // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    if (argc != 3 || (std::strcmp(argv[1], "live") != 0 && std::strcmp(argv[1], "multibuffer") != 0 &&
                      std::strcmp(argv[1], "quad") != 0 && std::strcmp(argv[1], "config") != 0)) {
        std::fprintf(stderr, "usage: korvoscope_shot live|multibuffer|quad|config OUTPUT.png\n");
        return 2;
    }
    const QString mode = QString::fromLatin1(argv[1]);
    if (mode == "quad" && !storeQuadView()) {
        std::fprintf(stderr, "korvoscope_shot: the configuration file does not open\n");
        return 1;
    }
    CKorvoscopeApp korvoscope;
    korvoscope.initInstance();
    CMainFrame &frame = korvoscope.mainFrame();
    frame.resize(kWindowSize);
    CChildView &view = frame.view();
    if (!QTest::qWaitForWindowExposed(&frame) || !framesShown(view, 30)) {
        std::fprintf(stderr, "korvoscope_shot: no frames reached the window\n");
        return 1;
    }
    if (mode == "config") {
        CXPTab &tabs = view.tabBar();
        QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.items().at(CChildView::kTabCameraConfig).rect.center());
    }
    if (mode == "multibuffer") {
        CXPTab &tabs = view.tabBar();
        QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.items().at(CChildView::kTabMultiBuffer).rect.center());
        auto *scrollBar = view.multiBufferWindow().findChild<QScrollBar *>();
        if (!QTest::qWaitFor([&] { return scrollBar->maximum() >= 40; }, kTimeoutMs)) {
            std::fprintf(stderr, "korvoscope_shot: nothing was recorded\n");
            return 1;
        }
    }
    // The status bar's first rate (after a second of frames), and a last frame painted after
    // everything settled.
    if (!QTest::qWaitFor([&] { return !frame.statusLine().text().contains(" 0.00 frames/s"); }, kTimeoutMs))
        std::fprintf(stderr, "korvoscope_shot: the status bar shows no rate yet\n");
    const uint64_t now = view.frameCounts().frames();
    framesShown(view, now + 2);
    if (!frame.grab().save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "korvoscope_shot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
