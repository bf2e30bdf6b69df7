// The view's input and device operations: connecting the stored default input of the current
// board, re-applying it after a choice on a page or a click on the input item, switching to
// another listed board, and the side-bar clicks that lead to them.
#include "app/child_view.h"
#include "controls/pictures.h"
#include "controls/xp_sidebar.h"
#include "live/kv_scroll_view.h"
#include "live/multi_dest_wnd.h"
#include "model/analog_config.h"
#include "model/cedar_config.h"
#include "model/device_list.h"
#include "model/input_table.h"
#include "model/stored_configurations.h"
#include "pages/cam_cfg_dlg.h"
#include "pages/cam_cfg_dlg_a.h"
#include "pages/cam_cfg_dlg_cedar.h"

#include <array>

namespace korvo::viewer {
namespace {

// Every destination the viewer makes holds 32-bit pixels.
constexpr int kDestinationFormat = 32;
// A record's size when the signal decides it.
constexpr uint32_t kSignalWidth = 720;
constexpr uint32_t kSignalHeight = 480;

}  // namespace

void CChildView::onSideBarClick(int section, int item) {
    switch (section) {
    case kSectionDevices: selectDevice(item); break;
    case kSectionInputs: reapplyInput(); break;
    case kSectionCapture: onCaptureItem(item); return;
    default: break;
    }
    afterSideBarClick();
}

// The multi-buffer window keeps drawing its own frames: the live rectangles are for when no
// page shows.
void CChildView::afterSideBarClick() {
    if (currentPage_ == static_cast<QWidget *>(multiBuffer_)) {
        multiBuffer_->update();
        return;
    }
    if (currentPage_ != nullptr) {
        static_cast<CConfigPage *>(currentPage_)->previewBox()->update();
        return;
    }
    update();
    scrollView_->viewport()->update();
    recomputeDrawingRects(width(), height());
}

void CChildView::takeImageSizeFrom(const GUID &configuration) {
    KvSourceConfig record{};
    kvGetSourceConfiguration(&configuration, &record);
    // A record that leaves the size to the signal says -1; one the library does not know
    // reads all zero, which is no size either.
    imageWidth_ = record.width > 0 ? uint32_t(record.width) : kSignalWidth;
    imageHeight_ = record.height > 0 ? uint32_t(record.height) : kSignalHeight;
    pixelFormat_ = kDestinationFormat;
}

void CChildView::addInputName() {
    char16_t name[CInputConfig::kValueCapacity] = {};
    if (currentConfiguration().InputName(0, name, CInputConfig::kValueCapacity) == 0)
        sideBar_->addItem(kSectionInputs, IDB_INPUT, QString::fromUtf16(name));
}

void CChildView::releaseConnections() {
    if (connection_ != 0) kvDeleteSurfaceConnection(connection_);
    connection_ = 0;
    dests_.releaseQuadConnections();
}

void CChildView::connectInput() {
    if (deviceCount_ == 0) return;
    GUID configuration{};
    int source = 0, input = 0;
    currentConfiguration().GetDefaultSelection(&configuration, &source, &input);
    CDevice &device = currentDevice();
    if (source == CCedarConfig::kQuadSource) {
        std::array<KvHandle, CCaptureDests::kQuarters> sources{};
        for (int each = 0; each < CCaptureDests::kQuarters; ++each) {
            sources[each] = device.SetInput(configuration, each, 0);
            if (sources[each] == 0) return;
        }
        dests_.connectQuad(sources);
        return;
    }
    const KvHandle selected = device.SetInput(configuration, source, input);
    if (selected == 0) return;
    connection_ = kvCreateSurfaceConnection(selected, dests_.mainDestination());
}

void CChildView::reapplyInput() {
    if (deviceCount_ == 0) return;
    GUID configuration{};
    int source = 0, input = 0;
    currentConfiguration().GetDefaultSelection(&configuration, &source, &input);
    takeImageSizeFrom(configuration);
    scrollView_->setScrollSizes(imageSize());
    setCapture(false);
    releaseConnections();
    dests_.setup(int(imageWidth_), int(imageHeight_), pixelFormat_);
    connectInput();
    KvSourceConfig record{};
    kvGetSourceConfiguration(&configuration, &record);
    switch (currentDevice().Type()) {
    case BoardType::kAlder:
        analogPage_->refresh(InputTypeOf(record), record.videoStandard != kVideoStandardPal, record.squarePixel == 0,
                             input);
        break;
    case BoardType::kCedar: cedarPage_->refresh(record.videoStandard == kVideoStandardNtsc, source); break;
    case BoardType::kBirch: cameraLinkPage_->refreshFromStore(); break;
    }
    setCapture(true);
}

// The device chosen is opened here, as the first one was at start: a board chosen later
// should show its picture and answer its trigger line as the first one does.
void CChildView::selectDevice(int index) {
    setCapture(false);
    releaseConnections();
    if (Devices().Select(index) == nullptr) return;
    sideBar_->clearSection(kSectionInputs);
    prepareDevice(currentDevice());
    GUID configuration{};
    currentConfiguration().GetDefaultSelection(&configuration, nullptr, nullptr);
    takeImageSizeFrom(configuration);
    scrollView_->setScrollSizes(imageSize());
    dests_.setup(int(imageWidth_), int(imageHeight_), pixelFormat_);
    connectInput();
    setCapture(true);
    addInputName();
    if (currentPage_ != nullptr && currentPage_ != static_cast<QWidget *>(multiBuffer_)) {
        QWidget *page = pageForCurrentBoard();
        for (QWidget *each : {static_cast<QWidget *>(cameraLinkPage_), static_cast<QWidget *>(analogPage_),
                              static_cast<QWidget *>(cedarPage_)})
            if (each != page) each->hide();
        page->show();
        currentPage_ = page;
    }
}

QWidget *CChildView::pageForCurrentBoard() const {
    switch (currentDevice().Type()) {
    case BoardType::kBirch: return cameraLinkPage_;
    case BoardType::kCedar: return cedarPage_;
    case BoardType::kAlder: break;
    }
    return analogPage_;
}

void CChildView::onAnalogInput(const CAnalogInputChoice &choice) {
    const InputRow *row = FindInputRow(choice.type, choice.ntsc != 0, choice.ccir != 0);
    if (row == nullptr) return;
    sideBar_->clearSection(kSectionInputs);
    sideBar_->addItem(kSectionInputs, IDB_INPUT, QString::fromUtf16(row->name.text));
    currentConfiguration().StoreDefaultSelection(InputConfiguration(*row), 0, choice.inputIndex);
    reapplyInput();
}

// lParam: the NTSC flag in the low 16 bits, the source (-1 for the quad) in the high 16.
void CChildView::onCedarInput(intptr_t packed) {
    const bool ntsc = (packed & 0xFFFF) != 0;
    const int source = int16_t(uint16_t((uint32_t(packed) >> 16) & 0xFFFF));
    currentConfiguration().StoreDefaultSelection(
        ntsc ? KV_SOURCE_CONFIG_COMPOSITE_NTSC : KV_SOURCE_CONFIG_COMPOSITE_PAL, source, 0);
    sideBar_->clearSection(kSectionInputs);
    addInputName();
    reapplyInput();
}

// The Camera Link page has stored its record as the Birch's default camera configuration.
void CChildView::onCameraLinkInput() {
    sideBar_->clearSection(kSectionInputs);
    addInputName();
    reapplyInput();
}

}  // namespace korvo::viewer
