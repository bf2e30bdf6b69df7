// The page frame, its preview box and the band under it.
#include "pages/config_page.h"

#include <QGroupBox>

namespace korvo::viewer {
namespace {

// Pixels left empty between the bottom of the preview box and the top of the control band.
constexpr int kBandGap = 4;

}  // namespace

CConfigPage::CConfigPage(QWidget *view, int dialogId)
    : QWidget(view),
      dialogId_(dialogId),
      preview_(new QGroupBox(QStringLiteral("Video Preview"), this)),
      band_(new QWidget(this)) {
    resize(kPageSize);
    preview_->setObjectName(QString::number(IDC_VIDEO_PREVIEW));
    preview_->setGeometry(kPreviewGeometry);
    // QRect::bottom() is top + height - 1, so the preview ends at 503 and the band starts at 503 +
    // 1 + 4 = 508; it is 790 - 20 = 770 wide and 650 - 508 = 142 tall.
    const int bandTop = kPreviewGeometry.bottom() + 1 + kBandGap;
    band_->setGeometry(kPreviewGeometry.left(), bandTop, kPageSize.width() - 2 * kPreviewGeometry.left(),
                       kPageSize.height() - bandTop);
    hide();
}

QWidget *CConfigPage::previewBox() const { return preview_; }

QWidget *CConfigPage::control(int id) const { return findChild<QWidget *>(QString::number(id)); }

}  // namespace korvo::viewer
