// The analog page's state as the view sets it.
#include "pages/cam_cfg_dlg_a.h"

namespace korvo::viewer {

CCamCfgDlgA::CCamCfgDlgA(QWidget *view, StoredConfigurations &configurations)
    : CConfigPage(view, IDD), configurations_(configurations) {}

void CCamCfgDlgA::refresh(int type, bool ntsc, bool ccir, int inputIndex) {
    type_ = type;
    ntsc_ = ntsc;
    ccir_ = ccir;
    inputIndex_ = inputIndex;
}

void CCamCfgDlgA::setBoardVariant(int code) { boardVariant_ = code; }

}  // namespace korvo::viewer
