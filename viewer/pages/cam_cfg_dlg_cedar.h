// The Cedar page (dialog 160): NTSC or PAL, and one of the four inputs or all four as a quad.
// A choice is sent to the view as WM_CEDARINPUT; the view refreshes the page after re-applying.
#pragma once

#include "pages/config_page.h"

namespace korvo::viewer {

class CCamCfgDlgCedar : public CConfigPage {
    Q_OBJECT

public:
    static constexpr int IDD = 160;

    explicit CCamCfgDlgCedar(QWidget *view);

    // `source` 0 to 3, or -1 for the quad.
    void refresh(bool ntsc, int source);

private:
    bool ntsc_ = true;
    int source_ = 0;
};

}  // namespace korvo::viewer
