// The main view that fills the frame: the side bar on the left, the tab bar above, and below
// it the live picture (drawn by the display object into the view or, at full size, into the
// scroll view), the multi-buffer window or a camera configuration page. It owns the capture
// path: the destinations, the display object, the multi-buffer callback; it starts the first
// board at creation and acts on the side bar's items, the tabs, the menu's commands, the
// pages' input messages and the board's trigger line 0.
//
// Threads: everything here runs on the GUI thread except the trigger callback and the
// multi-buffer callback's "buffer full", which run on the library's thread and hand their GUI
// work over by queued invocation.
#pragma once

#include "app/frame_meter.h"
#include "controls/notification.h"
#include "live/capture_dests.h"

#include <korvo/korvo.h>

#include <atomic>
#include <memory>
#include <optional>

#include <QSize>
#include <QWidget>

namespace korvo::viewer {

class CCamCfgDlg;
class CCamCfgDlgA;
class CCamCfgDlgCedar;
class CChildViewCallback;
class CDevice;
class CInputConfig;
class CkvScrollView;
class CMultiDestWnd;
class CommandMenu;
class CVidBltDib;
class CXPSideBar;
class CXPTab;
class StoredConfigurations;
struct CAnalogInputChoice;

class CChildView : public QWidget {
    Q_OBJECT

public:
    // Control ids of the two owner-drawn controls; their notifications are told apart by them.
    static constexpr int IDC_TABBAR = 1000;
    static constexpr int IDC_SIDEBAR = 1001;
    static constexpr int kSideBarWidth = 210;
    // The caption of the view's message boxes.
    static constexpr const char *kCaption = "Korvoscope";
    // Side-bar sections and the capture items of section 2.
    enum Section { kSectionDevices = 0, kSectionInputs = 1, kSectionCapture = 2, kSectionDetails = 3 };
    enum CaptureItem { kItemLive = 0, kItemPause = 1, kItemTriggeredCapture = 2, kItemTriggeredMultiBuffer = 3 };
    enum Tab { kTabLive = 0, kTabMultiBuffer = 1, kTabCameraConfig = 2 };

    // Builds the children, lists the boards and starts the first one (the creation steps, in
    // their order); "No devices detected" when there is none.
    CChildView(QWidget *frame, StoredConfigurations &configurations, CommandMenu &menu);
    // Stops capture and closes the boards before the capture path and the children go.
    ~CChildView() override;

    // A menu command, offered to the view first; false when the view does not handle it.
    bool onCommand(int commandId);

    // For the frame's status bar.
    const FrameCounts &frameCounts() const { return counts_; }
    bool capturing() const { return capturing_; }

    // The children, for the multi-buffer callback and for tests.
    CMultiDestWnd &multiBufferWindow() const { return *multiBuffer_; }
    CXPSideBar &sideBar() const { return *sideBar_; }
    CXPTab &tabBar() const { return *tabBar_; }
    CkvScrollView &scrollView() const { return *scrollView_; }
    CVidBltDib &displayObject() const { return *display_; }
    // The page or window shown below the tab bar; null while the live picture shows.
    QWidget *currentPage() const { return currentPage_; }
    bool scaleToFit() const { return scaleToFit_; }
    QSize imageSize() const { return QSize(int(imageWidth_), int(imageHeight_)); }

    // On the library's thread, from the multi-buffer callback: the buffer is full.
    void stopCaptureWhenFull();

signals:
    // The frame size the display object last reported.
    void videoSizeChanged(QSize size);
    // Whether the viewer has capture on, after every change it makes.
    void captureChanged(bool on);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    // Queued from the library's thread, by name: Qt then makes the call's event in its own
    // code, so nothing the thread sanitizer watches crosses threads through Qt's queue, whose
    // lock it cannot see.
    void captureEndedWhenFull();
    void showMultiBufferAfterTrigger();

private:
    // Creation.
    void addSideBarSections();
    void addTabs();
    void startFirstDevice();
    // Opens the device, registers the trigger callback and tells the analog page the board's
    // variant (creation steps 6 to 8; also for a device chosen later).
    void prepareDevice(CDevice &device);

    // Notifications and messages.
    void onNotify(const XPNotification &notification);
    void onSideBarClick(int section, int item);
    void onCaptureItem(int item);
    void onTabChange(int tab);
    void onVideoSize(int width, int height);
    void onAnalogInput(const CAnalogInputChoice &choice);
    void onCedarInput(intptr_t packed);
    void onCameraLinkInput();
    void afterSideBarClick();

    // The input and the device.
    void connectInput();
    void reapplyInput();
    void selectDevice(int index);
    void releaseConnections();
    // Image size from the default selection's record; the record's -1 (from the signal) gives
    // 720 x 480.
    void takeImageSizeFrom(const GUID &configuration);
    void addInputName();

    // Modes and rectangles.
    void onScaleToFit();
    void onFullSize();
    void recomputeDrawingRects(int cx, int cy);
    void setScaleToFitRects();
    void setFullSizeRects();
    QRect scaleToFitDestination() const;
    void setBirchDestinationSize(int width, int height);
    void setModeChecks();

    // Capture on or off on the current device, told to the status bar.
    void setCapture(bool on);
    void onSave(int kind);

    static int32_t triggerCallback(void *context, const KvTriggerInfo *info);

    CInputConfig &currentConfiguration() const;
    CDevice &currentDevice() const;
    bool isBirch() const;
    int tabHeight() const;
    QWidget *pageForCurrentBoard() const;

    StoredConfigurations &configurations_;
    CommandMenu &menu_;

    // Members in the order they are made.
    CCaptureDests dests_;
    CXPSideBar *sideBar_ = nullptr;
    CXPTab *tabBar_ = nullptr;
    CMultiDestWnd *multiBuffer_ = nullptr;
    CCamCfgDlg *cameraLinkPage_ = nullptr;
    CCamCfgDlgA *analogPage_ = nullptr;
    CCamCfgDlgCedar *cedarPage_ = nullptr;
    std::unique_ptr<CChildViewCallback> multiBufferCallback_;
    CkvScrollView *scrollView_ = nullptr;
    bool scaleToFit_ = true;
    QWidget *currentPage_ = nullptr;
    uint32_t imageWidth_ = 720;
    uint32_t imageHeight_ = 576;
    int pixelFormat_ = 0;
    KvHandle connection_ = 0;
    std::unique_ptr<CVidBltDib> display_;
    // Written on the GUI thread, read by the trigger callback on the library's thread.
    std::atomic<bool> triggeredMultiBuffer_ = false;

    // The status bar's counts, taken in front of each frame consumer.
    FrameCounts counts_;
    std::optional<CFrameMeter> displayMeter_;
    std::optional<CFrameMeter> recorderMeter_;
    int deviceCount_ = 0;
    bool capturing_ = false;
    // The device the trigger callback is registered on, so that it is removed on a change.
    KvHandle triggerDevice_ = 0;
};

}  // namespace korvo::viewer
