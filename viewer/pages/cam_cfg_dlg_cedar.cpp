// The Cedar page's buttons; WM_CEDARINPUT packs the source into the high 16 bits of lParam
// and the NTSC flag into the low 16.
#include "pages/cam_cfg_dlg_cedar.h"

#include "controls/viewer_message.h"

#include <cstdint>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korvo::viewer {

CCamCfgDlgCedar::CCamCfgDlgCedar(QWidget *view)
    : CConfigPage(view, IDD), standards_(new QButtonGroup(this)), sources_(new QButtonGroup(this)) {
    QWidget *band = controlBand();
    auto *rows = new QVBoxLayout(band);
    rows->setContentsMargins(0, 0, 0, 0);

    auto *standard = new QHBoxLayout;
    standard->addWidget(new QLabel(QStringLiteral("Standard:"), band));
    for (auto [id, text] : {std::pair{IDC_NTSC, "NTSC"}, std::pair{IDC_PAL, "PAL"}}) {
        auto *button = withId(new QRadioButton(QString::fromLatin1(text), band), id);
        standards_->addButton(button, id);
        standard->addWidget(button);
    }
    standard->addStretch();
    rows->addLayout(standard);

    auto *inputs = new QHBoxLayout;
    inputs->addWidget(new QLabel(QStringLiteral("Input:"), band));
    for (int id = IDC_FIRST_INPUT; id <= IDC_QUAD; ++id) {
        const QString text =
            id == IDC_QUAD ? QStringLiteral("Quad") : QStringLiteral("Input %1").arg(id - IDC_FIRST_INPUT + 1);
        auto *button = withId(new QRadioButton(text, band), id);
        sources_->addButton(button, id);
        inputs->addWidget(button);
    }
    inputs->addStretch();
    rows->addLayout(inputs);
    rows->addStretch();

    connect(standards_, &QButtonGroup::idClicked, this, [this](int id) {
        ntsc_ = id == IDC_NTSC;
        send();
    });
    connect(sources_, &QButtonGroup::idClicked, this, [this](int id) {
        source_ = id == IDC_QUAD ? kQuadSource : id - IDC_FIRST_INPUT;
        send();
    });
    refresh(ntsc_, source_);
}

void CCamCfgDlgCedar::send() {
    // Sign-extended, so that the quad's 0xFFFF comes back as -1 however wide lParam is.
    const int32_t packed = int32_t(uint32_t(uint16_t(source_)) << 16 | uint16_t(ntsc_ ? 1 : 0));
    sendViewerMessage(view(), WM_CEDARINPUT, 0, packed);
}

void CCamCfgDlgCedar::refresh(bool ntsc, int source) {
    ntsc_ = ntsc;
    source_ = source;
    standards_->button(ntsc ? IDC_NTSC : IDC_PAL)->setChecked(true);
    // A source read from a file may be none of the five: then no button is checked.
    QAbstractButton *button = sources_->button(source == kQuadSource ? IDC_QUAD : IDC_FIRST_INPUT + source);
    if (button) {
        button->setChecked(true);
        return;
    }
    sources_->setExclusive(false);
    for (QAbstractButton *each : sources_->buttons()) each->setChecked(false);
    sources_->setExclusive(true);
}

}  // namespace korvo::viewer
