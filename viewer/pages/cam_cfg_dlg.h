// The Camera Link page (dialog 103) for Birch boards: the camera configuration record, its
// serial set-up and the region of interest.
#pragma once

#include "pages/config_page.h"

namespace korvo::viewer {

class StoredConfigurations;

class CCamCfgDlg : public CConfigPage {
    Q_OBJECT

public:
    static constexpr int IDD = 103;

    CCamCfgDlg(QWidget *view, StoredConfigurations &configurations);

private:
    StoredConfigurations &configurations_;
};

}  // namespace korvo::viewer
