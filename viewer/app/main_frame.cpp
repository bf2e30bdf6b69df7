// The frame is made in the order the framework made it: menu first, then the view, whose
// creation starts the boards, then the status bar that reports them.
#include "app/main_frame.h"

#include "app/about_box.h"
#include "app/child_view.h"
#include "app/command_ids.h"
#include "app/command_menu.h"
#include "app/status_line.h"
#include "app/window_placement.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QStatusBar>

namespace korvo::viewer {
namespace {

// A first run's window: the live picture of a 720 x 480 frame beside the side bar, and room
// for a configuration page's 730 x 500 preview with its controls.
constexpr QSize kFirstSize(1024, 768);

}  // namespace

CMainFrame::CMainFrame(StoredConfigurations &configurations)
    : menu_(new CommandMenu(*menuBar(), this)), view_(nullptr), status_(nullptr) {
    setWindowTitle(tr(kTitle));
    setWindowIcon(QIcon(korvoscopeIcon(32)));
    connect(menu_, &CommandMenu::command, this, &CMainFrame::onCommand);
    view_ = new CChildView(this, configurations, *menu_);
    setCentralWidget(view_);
    status_ = new CStatusLine(*statusBar(), view_->frameCounts());
    status_->setCapturing(view_->capturing());
    connect(view_, &CChildView::videoSizeChanged, status_, &CStatusLine::setFrameSize);
    connect(view_, &CChildView::captureChanged, status_, &CStatusLine::setCapturing);
    restoreWindowPlacement(*this, kFirstSize);
}

// The view goes first so that the boards stop while the frame is still whole.
CMainFrame::~CMainFrame() { delete view_; }

void CMainFrame::onCommand(int commandId) {
    if (view_->onCommand(commandId)) return;
    switch (commandId) {
    case ID_APP_EXIT: close(); break;
    case ID_APP_ABOUT: showAbout(); break;
    default: break;
    }
}

void CMainFrame::showAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CMainFrame::closeEvent(QCloseEvent *event) {
    saveWindowPlacement(*this);
    QMainWindow::closeEvent(event);
}

void CMainFrame::focusInEvent(QFocusEvent *) { view_->setFocus(); }

}  // namespace korvo::viewer
