// The view's capture operations: the capture items of the side bar, the tabs, the two picture
// modes with the rectangles the display object draws with, frame size changes, and the board's
// trigger line 0, which freezes the picture or starts a recording.
#include "app/child_view.h"
#include "app/child_view_callback.h"
#include "app/command_ids.h"
#include "app/command_menu.h"
#include "controls/xp_sidebar.h"
#include "controls/xp_tab.h"
#include "live/draw_rects.h"
#include "live/kv_scroll_view.h"
#include "live/multi_dest_wnd.h"
#include "live/vid_blt_dib.h"
#include "model/device_list.h"
#include "pages/cam_cfg_dlg.h"
#include "pages/config_page.h"

namespace korvo::viewer {
namespace {

// The gate's limit of Triggered Capture: one frame at the trigger's level 0.
constexpr int kOneFrame = 1;
// The trigger line the viewer follows, and its level that ends a triggered capture.
constexpr uint32_t kTriggerLine = 0;
constexpr uint32_t kTriggerLow = 0;
// Where a configuration page's preview box shows the picture.
constexpr QSize kPreviewBoxSize(730, 500);
const QRect kPreviewPicture(QPoint(5, 15), QSize(720, 480));

}  // namespace

void CChildView::onCaptureItem(int item) {
    switch (item) {
    case kItemLive:
        setCapture(true);
        sideBar_->setItemText(kSectionCapture, kItemTriggeredCapture, tr("Triggered Capture"));
        dests_.setGate(0, CCaptureDests::kNoLimit);
        sideBar_->setItemText(kSectionCapture, kItemTriggeredMultiBuffer, tr("Triggered Multi-Buffer"));
        triggeredMultiBuffer_ = false;
        tabBar_->select(kTabLive);
        onTabChange(kTabLive);
        break;
    case kItemPause: setCapture(false); break;
    case kItemTriggeredCapture:
        sideBar_->setItemText(kSectionCapture, kItemTriggeredCapture, tr("» Triggered Capture «"));
        dests_.setGate(0, kOneFrame);
        sideBar_->setItemText(kSectionCapture, kItemTriggeredMultiBuffer, tr("Triggered Multi-Buffer"));
        triggeredMultiBuffer_ = false;
        break;
    case kItemTriggeredMultiBuffer:
        sideBar_->setItemText(kSectionCapture, kItemTriggeredCapture, tr("Triggered Capture"));
        dests_.setGate(0, CCaptureDests::kNoLimit);
        sideBar_->setItemText(kSectionCapture, kItemTriggeredMultiBuffer, tr("» Triggered Multi-Buffer «"));
        triggeredMultiBuffer_ = true;
        break;
    default: break;
    }
}

void CChildView::onTabChange(int tab) {
    if (currentPage_ != nullptr) currentPage_->hide();
    const int tabH = tabHeight();
    switch (tab) {
    case kTabLive:
        if (scaleToFit_) {
            setScaleToFitRects();
        } else {
            setFullSizeRects();
            setBirchDestinationSize(int(imageWidth_), int(imageHeight_));
        }
        dests_.setTarget(&*displayMeter_);
        setCapture(true);
        scrollView_->setVisible(!scaleToFit_);
        currentPage_ = nullptr;
        break;
    case kTabMultiBuffer:
        // Shown before frames are sent its way: a hidden window stores nothing.
        multiBuffer_->show();
        multiBuffer_->setScaleToFit(scaleToFit_);
        currentPage_ = multiBuffer_;
        scrollView_->hide();
        setBirchDestinationSize(int(imageWidth_), int(imageHeight_));
        dests_.setTarget(&*recorderMeter_);
        break;
    case kTabCameraConfig: {
        auto *page = static_cast<CConfigPage *>(pageForCurrentBoard());
        if (page == static_cast<CConfigPage *>(cameraLinkPage_)) cameraLinkPage_->refreshFromStore();
        page->show();
        currentPage_ = page;
        dests_.setTarget(&*displayMeter_);
        QWidget *preview = page->previewBox();
        preview->resize(kPreviewBoxSize);
        display_->setDrawingTarget(preview, nullptr, &kPreviewPicture);
        setBirchDestinationSize(kPreviewPicture.width(), kPreviewPicture.height());
        scrollView_->hide();
        setCapture(true);
        break;
    }
    default: break;
    }
    update(QRect(kSideBarWidth, tabH, width() - kSideBarWidth, height() - tabH));
}

QRect CChildView::scaleToFitDestination() const {
    const int tabH = tabHeight();
    return QRect(kSideBarWidth, tabH, width() - kSideBarWidth, height() - tabH);
}

// Scale to fit draws the whole frame into the view right of the side bar, below the tabs; a
// Birch's frame is made the size it is shown at.
void CChildView::setScaleToFitRects() {
    const QRect destination = scaleToFitDestination();
    display_->setDrawingTarget(this, nullptr, &destination);
    setBirchDestinationSize(destination.width(), destination.height());
}

// Full size draws the part of the frame under the scroll view at its scroll position.
void CChildView::setFullSizeRects() {
    const DrawRects rects = fullSizeRects(scrollView_->viewport()->rect(), scrollView_->scrollPosition(), imageSize());
    display_->setDrawingTarget(scrollView_->viewport(), &rects.source, &rects.destination);
}

void CChildView::setBirchDestinationSize(int width, int height) {
    if (isBirch()) dests_.setDestinationSize(width, height);
}

void CChildView::setModeChecks() {
    menu_.setChecked(ID_VIDEO_FULLSIZE, !scaleToFit_);
    menu_.setChecked(ID_VIDEO_SCALETOFIT, scaleToFit_);
}

// A page that shows keeps drawing where it draws; the mode takes effect on the live tab.
void CChildView::onFullSize() {
    scaleToFit_ = false;
    if (currentPage_ == nullptr) {
        scrollView_->show();
        scrollView_->raise();
        setFullSizeRects();
        setBirchDestinationSize(int(imageWidth_), int(imageHeight_));
    }
    setModeChecks();
    multiBuffer_->setScaleToFit(false);
    update();
    scrollView_->viewport()->update();
}

void CChildView::onScaleToFit() {
    scaleToFit_ = true;
    scrollView_->hide();
    if (currentPage_ == nullptr) setScaleToFitRects();
    multiBuffer_->setScaleToFit(true);
    setModeChecks();
    update();
    scrollView_->viewport()->update();
}

void CChildView::recomputeDrawingRects(int cx, int cy) {
    if (scaleToFit_) {
        const int tabH = tabHeight();
        const QRect destination(kSideBarWidth, tabH, cx - kSideBarWidth, cy - tabH);
        display_->setDrawingTarget(this, nullptr, &destination);
        setBirchDestinationSize(destination.width(), destination.height());
    } else {
        setFullSizeRects();
        setBirchDestinationSize(int(imageWidth_), int(imageHeight_));
    }
}

// The picture follows its frame: at full size the scroll range and the rectangles change with
// the image, and a scaled picture keeps filling its area.
void CChildView::onVideoSize(int width, int height) {
    imageWidth_ = uint32_t(width);
    imageHeight_ = uint32_t(height);
    scrollView_->setScrollSizes(imageSize());
    scrollView_->viewport()->update();
    multiBuffer_->scrollView()->viewport()->update();
    if (currentPage_ == nullptr) recomputeDrawingRects(this->width(), this->height());
    emit videoSizeChanged(imageSize());
}

void CChildView::setCapture(bool on) {
    capturing_ = currentDevice().Capture(on) == 0 && on;
    emit captureChanged(on);
}

void CChildView::stopCaptureWhenFull() {
    currentDevice().Capture(false);
    QMetaObject::invokeMethod(this, "captureEndedWhenFull", Qt::QueuedConnection);
}

void CChildView::captureEndedWhenFull() {
    capturing_ = false;
    emit captureChanged(false);
}

void CChildView::showMultiBufferAfterTrigger() {
    tabBar_->select(kTabMultiBuffer);
    onTabChange(kTabMultiBuffer);
}

// On the library's thread: the trigger state reaches the destinations' gate at once; the
// switch to the multi-buffer tab is widget work and goes to the GUI thread.
int32_t CChildView::triggerCallback(void *context, const KvTriggerInfo *info) {
    auto *view = static_cast<CChildView *>(context);
    for (uint32_t each = 0; each < info->count; ++each) {
        const KvTriggerEvent &event = info->events[each];
        if (event.line != kTriggerLine) continue;
        view->dests_.setTriggerState(event.level == 1 ? 1 : 0);
        if (view->triggeredMultiBuffer_ && event.level == kTriggerLow)
            QMetaObject::invokeMethod(view, "showMultiBufferAfterTrigger", Qt::QueuedConnection);
    }
    return 0;
}

}  // namespace korvo::viewer
