// What the three camera configuration pages share as the view sees them: a hidden child of the
// view, shown under the "Camera Config" tab, with a "Video Preview" box the live picture is
// drawn into while the page shows, and below it the band the page lays its controls out in.
#pragma once

#include <QWidget>

class QGroupBox;

namespace korvo::viewer {

class CConfigPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int IDC_VIDEO_PREVIEW = 1046;
    // The page fills the view right of the 210-pixel side bar and below the tab bar of a
    // 1000 x 700 main window; the preview box takes the top and the controls the band below.
    static constexpr QSize kPageSize{790, 650};
    static constexpr QRect kPreviewGeometry{10, 4, 730, 500};

    // Created hidden, as a child of the view, which its messages go to.
    CConfigPage(QWidget *view, int dialogId);

    int dialogId() const { return dialogId_; }
    // Control 1046.
    QWidget *previewBox() const;

    // The control with that id on this page; null when there is none.
    QWidget *control(int id) const;

protected:
    // The band below the preview box; each page gives it a layout of its controls.
    QWidget *controlBand() const { return band_; }
    // Names a control by its id, so that it can be followed against the dialog's control table.
    template <typename Control>
    static Control *withId(Control *control, int id) {
        control->setObjectName(QString::number(id));
        return control;
    }
    // Where the page's messages go: the view it was made for.
    QWidget *view() const { return parentWidget(); }

private:
    int dialogId_;
    QGroupBox *preview_;
    QWidget *band_;
};

}  // namespace korvo::viewer
