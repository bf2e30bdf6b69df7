// The view's life: creation in its twelve steps, the layout on every resize, the
// dispatch of the controls' notifications and the viewer messages, and the shut-down order
// (the boards stop and close before anything their callbacks reach goes away).
#include "app/child_view.h"

#include "app/child_view_callback.h"
#include "app/command_ids.h"
#include "app/command_menu.h"
#include "controls/message_box.h"
#include "controls/pictures.h"
#include "controls/viewer_message.h"
#include "controls/xp_sidebar.h"
#include "controls/xp_tab.h"
#include "live/kv_scroll_view.h"
#include "live/multi_dest_wnd.h"
#include "live/vid_blt_dib.h"
#include "model/config_file_path.h"
#include "model/device_list.h"
#include "model/stored_configurations.h"
#include "pages/cam_cfg_dlg.h"
#include "pages/cam_cfg_dlg_a.h"
#include "pages/cam_cfg_dlg_cedar.h"

#include <QResizeEvent>

namespace korvo::viewer {
CChildView::CChildView(QWidget *frame, StoredConfigurations &configurations, CommandMenu &menu)
    : QWidget(frame), configurations_(configurations), menu_(menu) {
    // 1. The client rectangle: the view is made empty and laid out by its first resize.
    const QRect client = rect();
    // 2. The display object, which tells the view of every new frame size.
    display_ = std::make_unique<CVidBltDib>();
    display_->setNotification(this, WM_VIDEOSIZE);
    if ((display_->formats() & kFormatTiff) == 0) menu_.setEnabled(ID_FILE_SAVETIFF, false);
    displayMeter_.emplace(counts_, *display_);
    // 3. The side bar.
    sideBar_ = new CXPSideBar(QRect(0, 0, kSideBarWidth, client.height()), this, IDC_SIDEBAR);
    connect(sideBar_, &CXPSideBar::notify, this, &CChildView::onNotify);
    // 4. The multi-buffer callback.
    multiBufferCallback_ = std::make_unique<CChildViewCallback>(this);
    recorderMeter_.emplace(counts_, *multiBufferCallback_);
    // 5. The multi-buffer window, hidden, drawing through the display object.
    multiBuffer_ = new CMultiDestWnd(this, client, display_.get());
    // 6. The configuration pages, hidden.
    cameraLinkPage_ = new CCamCfgDlg(this, configurations_);
    analogPage_ = new CCamCfgDlgA(this, configurations_);
    cedarPage_ = new CCamCfgDlgCedar(this);
    // 7. The configuration file's folder.
    DefaultConfigFilePath();
    // 8. The side bar's sections.
    addSideBarSections();
    // 9. The tab bar, tab 0 selected; the live picture shows.
    tabBar_ = new CXPTab(client, this, IDC_TABBAR);
    connect(tabBar_, &CXPTab::notify, this, &CChildView::onNotify);
    addTabs();
    tabBar_->select(kTabLive);
    currentPage_ = nullptr;
    // 10. The full-size picture's scroll view, hidden.
    scrollView_ = new CkvScrollView(this);
    scrollView_->hide();
    // 11. and 12. The boards.
    deviceCount_ = Devices().Enumerate();
    if (deviceCount_ == 0) {
        showMessageBox(this, tr("No devices detected"), tr(kCaption), QMessageBox::Critical);
        return;
    }
    startFirstDevice();
}

void CChildView::addSideBarSections() {
    sideBar_->addSection(kSectionDevices, tr("Detected Devices"), kNoPicture);
    sideBar_->addSection(kSectionInputs, tr("Device Inputs"), kNoPicture);
    sideBar_->addSection(kSectionCapture, tr("Capture"), kNoPicture);
    for (const char *item : {"Live", "Pause", "Triggered Capture", "Triggered Multi-Buffer"})
        sideBar_->addItem(kSectionCapture, kNoPicture, tr(item));
    sideBar_->addSection(kSectionDetails, tr("Details"), IDB_DETAILS);
    sideBar_->addItem(kSectionDetails, kNoPicture, tr("Korvoscope v 1.4.5"));
}

void CChildView::addTabs() {
    for (const char *tab : {"Live", "Multi-buffer Capture", "Camera Config"})
        tabBar_->addTab(tr(tab), kNoPicture, kNoPicture);
}

// Creation step 12: the first board shows its current input at once.
void CChildView::startFirstDevice() {
    for (int index = 0; index < deviceCount_; ++index)
        sideBar_->addItem(kSectionDevices, IDB_DEVICE, QString::fromStdU16String(Devices().Device(index).Name()));
    addInputName();
    GUID configuration{};
    currentConfiguration().GetDefaultSelection(&configuration, nullptr, nullptr);
    takeImageSizeFrom(configuration);
    scrollView_->setScrollSizes(imageSize());
    dests_.setup(int(imageWidth_), int(imageHeight_), pixelFormat_);
    dests_.setTarget(&*displayMeter_);
    // A Birch's picture is scaled to the window from the start: its frame size follows the
    // window rather than a video standard.
    scaleToFit_ = isBirch();
    multiBuffer_->setScaleToFit(scaleToFit_);
    if (scaleToFit_) {
        onScaleToFit();
    } else {
        setFullSizeRects();
        scrollView_->show();
        setModeChecks();
    }
    prepareDevice(currentDevice());
    onSideBarClick(kSectionInputs, 0);
}

void CChildView::prepareDevice(CDevice &device) {
    device.Open();
    if (triggerDevice_ != 0 && triggerDevice_ != device.Handle())
        kvSetTriggerCallback(triggerDevice_, nullptr, nullptr);
    kvSetTriggerCallback(device.Handle(), &CChildView::triggerCallback, this);
    triggerDevice_ = device.Handle();
    KvHardwareInfo info{};
    info.size = KV_HARDWARE_INFO_SIZE;
    if (kvGetHardwareInfo(device.Handle(), &info) == 0) analogPage_->setBoardVariant(int(info.boardVariant));
}

CChildView::~CChildView() {
    // The boards first: once they are stopped and closed, no callback of the library's
    // thread reaches the view, the destinations or the display object any more.
    if (deviceCount_ > 0) {
        setCapture(false);
        // The target goes under the destinations' lock, so a frame still being forwarded
        // has left the display object when this returns.
        dests_.setTarget(nullptr);
    }
    for (int index = 0; index < deviceCount_; ++index) Devices().Device(index).Close();
    Devices().Clear();
    releaseConnections();
    // The windows that draw through the display object go before it.
    delete multiBuffer_;
    delete scrollView_;
    display_.reset();
}

void CChildView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int cx = event->size().width(), cy = event->size().height();
    const int tabH = tabHeight();
    tabBar_->setGeometry(kSideBarWidth, 0, cx - kSideBarWidth, tabH);
    scrollView_->setGeometry(kSideBarWidth, tabH, cx - kSideBarWidth, cy - tabH);
    if (currentPage_ == nullptr) recomputeDrawingRects(cx, cy);
    sideBar_->setGeometry(0, 0, kSideBarWidth, cy);
    multiBuffer_->setGeometry(kSideBarWidth, tabH, cx - kSideBarWidth, cy - tabH);
    for (QWidget *page : {static_cast<QWidget *>(cameraLinkPage_), static_cast<QWidget *>(analogPage_),
                          static_cast<QWidget *>(cedarPage_)})
        page->move(kSideBarWidth, tabH);
}

// All video drawing is the display object's; the view itself has nothing to paint.
void CChildView::paintEvent(QPaintEvent *) {}

bool CChildView::event(QEvent *event) {
    const CViewerMessage *message = CViewerMessage::received(event);
    if (message == nullptr) return QWidget::event(event);
    switch (message->message()) {
    case WM_VIDEOSIZE: onVideoSize(int(message->wParam()), int(message->lParam())); return true;
    case WM_SCROLLED: setFullSizeRects(); return true;
    case WM_ANALOGINPUT: onAnalogInput(*reinterpret_cast<const CAnalogInputChoice *>(message->lParam())); return true;
    case WM_CEDARINPUT: onCedarInput(message->lParam()); return true;
    case WM_CAMERALINKINPUT: onCameraLinkInput(); return true;
    default: return QWidget::event(event);
    }
}

// The sender is known by its control id, as the identifier field means different things for
// the two controls.
void CChildView::onNotify(const XPNotification &notification) {
    if (notification.controlId == IDC_SIDEBAR && notification.code == NM_SIDEBARCLICK)
        onSideBarClick(notification.idFrom, notification.value);
    else if (notification.controlId == IDC_TABBAR && notification.code == NM_TABCHANGE)
        onTabChange(notification.value);
}

bool CChildView::onCommand(int commandId) {
    switch (commandId) {
    case ID_FILE_SAVEBITMAP: onSave(kSaveBitmap); return true;
    case ID_FILE_SAVE8BITBITMAP: onSave(kSave8BitBitmap); return true;
    case ID_FILE_SAVEJPEG: onSave(kSaveJpeg); return true;
    case ID_FILE_SAVETIFF: onSave(kSaveTiff); return true;
    case ID_VIDEO_SCALETOFIT: onScaleToFit(); return true;
    case ID_VIDEO_FULLSIZE: onFullSize(); return true;
    default: return false;
    }
}

CDevice &CChildView::currentDevice() const { return Devices().Device(-1); }

CInputConfig &CChildView::currentConfiguration() const { return configurations_.ForBoardType(currentDevice().Type()); }

bool CChildView::isBirch() const { return deviceCount_ > 0 && currentDevice().Type() == BoardType::kBirch; }

int CChildView::tabHeight() const { return tabBar_->frameGeometry().height(); }

}  // namespace korvo::viewer
