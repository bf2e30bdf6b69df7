// The page frame and its preview box; each page lays its own controls out around it.
#include "pages/config_page.h"

#include <QGroupBox>

namespace korvo::viewer {

CConfigPage::CConfigPage(QWidget *view, int dialogId)
    : QWidget(view), dialogId_(dialogId), preview_(new QGroupBox(QStringLiteral("Video Preview"), this)) {
    preview_->setObjectName(QStringLiteral("VideoPreview"));
    preview_->setGeometry(10, 10, 730, 500);
    hide();
}

QWidget *CConfigPage::previewBox() const { return preview_; }

}  // namespace korvo::viewer
