// What the three camera configuration pages share as the view sees them: a hidden child of the
// view, shown under the "Camera Config" tab, with a "Video Preview" box the live picture is
// drawn into while the page shows.
#pragma once

#include <QWidget>

class QGroupBox;

namespace korvo::viewer {

class CConfigPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int IDC_VIDEO_PREVIEW = 1046;

    // Created hidden, as a child of the view, which its messages go to.
    CConfigPage(QWidget *view, int dialogId);

    int dialogId() const { return dialogId_; }
    // Control 1046.
    QWidget *previewBox() const;

private:
    int dialogId_;
    QGroupBox *preview_;
};

}  // namespace korvo::viewer
