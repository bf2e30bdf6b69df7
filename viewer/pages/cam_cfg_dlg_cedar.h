// The Cedar page (dialog 160): NTSC or PAL, and one of the four inputs or all four as a quad.
// A choice is sent to the view as WM_CEDARINPUT; the view refreshes the page after re-applying.
#pragma once

#include "pages/config_page.h"

class QButtonGroup;

namespace korvo::viewer {

class CCamCfgDlgCedar : public CConfigPage {
    Q_OBJECT

public:
    static constexpr int IDD = 160;
    static constexpr int IDC_NTSC = 1042;
    static constexpr int IDC_PAL = 1043;
    // "Input 1" to "Input 4", then "Quad".
    static constexpr int IDC_FIRST_INPUT = 1158;
    static constexpr int IDC_QUAD = 1162;
    // The source that shows all four inputs at once.
    static constexpr int kQuadSource = -1;

    explicit CCamCfgDlgCedar(QWidget *view);

    // `source` 0 to 3, or -1 for the quad.
    void refresh(bool ntsc, int source);

private:
    void send();

    bool ntsc_ = true;
    int source_ = 0;
    QButtonGroup *standards_;
    QButtonGroup *sources_;
};

}  // namespace korvo::viewer
