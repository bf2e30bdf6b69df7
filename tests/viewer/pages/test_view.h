// A stand-in for the main view that the pages send their messages to: it keeps every message
// it gets and plays the view's part just far enough for the pages to be tested: it stores an
// analog choice as the default selection, selects the input on the board and refreshes the
// analog page; it refreshes the Cedar page with its choice; after a Camera Link Apply it
// selects the Birch's new default configuration on the board.
#pragma once

#include "model/board_type.h"
#include "pages/cam_cfg_dlg_a.h"

#include <korvo/korvo.h>

#include <string>
#include <vector>

#include <QWidget>

namespace korvo::viewer {

class CCamCfgDlgCedar;
class StoredConfigurations;

struct ReceivedMessage {
    int message;
    intptr_t wParam;
    intptr_t lParam;
    // WM_ANALOGINPUT's record, WM_CAMERALINKINPUT's name, copied while they were alive.
    CAnalogInputChoice choice;
    std::u16string cameraName;
};

class CTestView : public QWidget {
public:
    explicit CTestView(StoredConfigurations &configurations);

    void setAnalogPage(CCamCfgDlgA *page) { analogPage_ = page; }
    void setCedarPage(CCamCfgDlgCedar *page) { cedarPage_ = page; }

    const std::vector<ReceivedMessage> &received() const { return received_; }
    void forget() { received_.clear(); }
    // The source handle the last re-apply got from the board, 0 when it refused.
    KvHandle lastSource() const { return lastSource_; }

protected:
    bool event(QEvent *event) override;

private:
    void reapply(BoardType type);

    StoredConfigurations &configurations_;
    CCamCfgDlgA *analogPage_ = nullptr;
    CCamCfgDlgCedar *cedarPage_ = nullptr;
    std::vector<ReceivedMessage> received_;
    KvHandle lastSource_ = 0;
};

}  // namespace korvo::viewer
