// The Camera Link page.
#include "pages/cam_cfg_dlg.h"

namespace korvo::viewer {

CCamCfgDlg::CCamCfgDlg(QWidget *view, StoredConfigurations &configurations)
    : CConfigPage(view, IDD), configurations_(configurations) {}

}  // namespace korvo::viewer
