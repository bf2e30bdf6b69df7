// The Cedar page's state as the view sets it.
#include "pages/cam_cfg_dlg_cedar.h"

namespace korvo::viewer {

CCamCfgDlgCedar::CCamCfgDlgCedar(QWidget *view) : CConfigPage(view, IDD) {}

void CCamCfgDlgCedar::refresh(bool ntsc, int source) {
    ntsc_ = ntsc;
    source_ = source;
}

}  // namespace korvo::viewer
