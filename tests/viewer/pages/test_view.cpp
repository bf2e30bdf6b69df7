// The stand-in view's message handling.
#include "test_view.h"

#include "controls/viewer_message.h"
#include "model/device_list.h"
#include "model/input_table.h"
#include "model/stored_configurations.h"
#include "pages/cam_cfg_dlg.h"
#include "pages/cam_cfg_dlg_cedar.h"

namespace korvo::viewer {

// Takes the size of a configuration page. The configurations are held by reference, so they must
// outlive the view.
CTestView::CTestView(StoredConfigurations &configurations) : configurations_(configurations) {
    resize(CConfigPage::kPageSize);
}

bool CTestView::event(QEvent *event) {
    const CViewerMessage *message = CViewerMessage::received(event);
    // A QEvent that is not a viewer message goes to QWidget's own handling.
    if (message == nullptr) return QWidget::event(event);
    // Every viewer message is recorded with its id and both parameters. The choice and camera name
    // stay empty unless the case below fills them.
    ReceivedMessage got{message->message(), message->wParam(), message->lParam(), {}, {}};
    switch (message->message()) {
    case WM_ANALOGINPUT: {
        // The record is copied into the log entry because lParam only points at it while the
        // message is being delivered.
        got.choice = *reinterpret_cast<const CAnalogInputChoice *>(message->lParam());
        const CAnalogInputChoice &choice = got.choice;
        // The input row for the type and standard becomes the Alder's stored default for source 0
        // and the chosen input.
        const InputRow *row = FindInputRow(choice.type, choice.ntsc != 0, choice.ccir != 0);
        configurations_.ForBoardType(BoardType::kAlder)
            .StoreDefaultSelection(InputConfiguration(*row), 0, choice.inputIndex);
        // The selection just stored is read back and set on the board, so lastSource shows whether
        // the board took it.
        reapply(BoardType::kAlder);
        received_.push_back(got);
        analogPage_->refresh(choice.type, choice.ntsc != 0, choice.ccir != 0, choice.inputIndex);
        return true;
    }
    case WM_CEDARINPUT: {
        received_.push_back(got);
        const int32_t packed = int32_t(message->lParam());
        // The low 16 bits carry the flag and the bits above carry the number. For example,
        // 0x00030001 gives refresh(true, 3).
        cedarPage_->refresh((packed & 0xFFFF) != 0, packed >> 16);
        return true;
    }
    case WM_CAMERALINKINPUT:
        // The name is copied out now, while the payload is still there.
        got.cameraName = reinterpret_cast<const CCameraLinkPayload *>(message->lParam())->name;
        received_.push_back(got);
        reapply(BoardType::kBirch);
        return true;
    // Any other message is only recorded.
    default: received_.push_back(got); return true;
    }
}

void CTestView::reapply(BoardType type) {
    GUID configuration{};
    int source = 0, input = 0;
    // Whatever is stored as the default for this board type (configuration, source and input) is
    // what gets selected on device -1.
    configurations_.ForBoardType(type).GetDefaultSelection(&configuration, &source, &input);
    lastSource_ = Devices().Device(-1).SetInput(configuration, source, input);
}

}  // namespace korvo::viewer
