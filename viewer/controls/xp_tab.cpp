// Measures, paints and hit-tests the tabs. Colours come from the widget's palette as the
// system colours they stand for: the button face and the button shadow.
#include "controls/xp_tab.h"

#include "controls/drawing_resources.h"
#include "controls/pictures.h"

#include <algorithm>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace korvo::viewer {
namespace {

// Integer arithmetic with a cap: 210 becomes 240, while 224 becomes 256 and is capped to 255.
int lightened(int component) { return std::min(255, component * 8 / 7); }

// Truncates each component, e.g. 160 becomes 120; this gives unselected tabs their text colour
// from the shadow line colour.
QColor threeQuarters(const QColor &colour) {
    return QColor(colour.red() * 3 / 4, colour.green() * 3 / 4, colour.blue() * 3 / 4);
}

}  // namespace

// background_ is computed from buttonFace_, so buttonFace_ must stay declared before it; both are
// read from the palette once, here.
CXPTab::CXPTab(const QRect &geometry, QWidget *parent, int controlId)
    : QWidget(parent),
      controlId_(controlId),
      normalFont_(panelFont("Veranda", 400)),
      boldFont_(panelFont("Veranda", 700)),
      buttonFace_(palette().color(QPalette::Button)),
      background_(lightened(buttonFace_.red()), lightened(buttonFace_.green()), lightened(buttonFace_.blue())) {
    setCursor(Qt::ArrowCursor);
    // Opaque painting holds because paintEvent() fills the whole rectangle before drawing the
    // tabs.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(geometry);
    show();
}

int CXPTab::addTab(const QString &text, int selectedPictureId, int pictureId) {
    // Each tab keeps the face and shadow colours the palette had when it was added; a new tab
    // starts unselected.
    items_.push_back({text, selectedPictureId, pictureId, {}, false, {}, buttonFace_, palette().color(QPalette::Dark)});
    layOutTabs();
    return static_cast<int>(items_.size()) - 1;
}

// Laying out again is needed because the selected tab is measured in bold and with its selected
// picture, so tab widths shift.
int CXPTab::select(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return 0;
    selected_ = index;
    for (std::size_t i = 0; i < items_.size(); ++i) items_[i].selected = static_cast<int>(i) == index;
    layOutTabs();
    return 1;
}

// Tabs stand side by side from x 0; e.g. text 40 wide, a 16-pixel picture and font height 13 give
// a tab 40 + 16 + 3 + 14 = 73 wide and 16 + 9 = 25 high.
void CXPTab::layOutTabs() {
    int left = 0;
    int tabHeight = 0;
    for (CXPTabItem &item : items_) {
        const QFontMetrics metrics(item.selected ? boldFont_ : normalFont_);
        const QImage &picture = viewerPicture(item.selected ? item.selectedPictureId : item.pictureId);
        item.pictureSize = picture.size();
        int width = metrics.horizontalAdvance(item.text);
        int height = metrics.height();
        if (!picture.isNull()) {
            width += picture.width() + kPictureGap;
            height = std::max(height, picture.height());
        }
        item.rect = QRect(left, 0, width + kExtraWidth, height + kExtraHeight);
        left += item.rect.width();
        tabHeight = std::max(tabHeight, item.rect.height());
    }
    // Only the height changes: the tallest tab plus the 3-pixel strip, e.g. 28 for a 25-pixel tab,
    // or 3 with no tabs.
    resize(width(), tabHeight + kStripHeight);
    update();
}

void CXPTab::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    int stripTop = 0;
    for (const CXPTabItem &item : items_) {
        if (item.selected) painter.fillRect(item.rect, item.fill);
        painter.setPen(item.selected ? QColor(Qt::black) : item.line);
        painter.drawLine(item.rect.topRight(), item.rect.bottomRight());

        int textLeft = item.rect.left() + kTextLeft;
        const QImage &picture = viewerPicture(item.selected ? item.selectedPictureId : item.pictureId);
        if (!picture.isNull()) {
            // The picture is centred vertically on the tab and the text pushed right by its width
            // plus the 3-pixel gap, as layOutTabs() measured.
            painter.drawImage(textLeft, item.rect.center().y() - picture.height() / 2, picture);
            textLeft += picture.width() + kPictureGap;
        }
        painter.setFont(item.selected ? boldFont_ : normalFont_);
        painter.setPen(item.selected ? QColor(Qt::black) : threeQuarters(item.line));
        const QRect textArea(QPoint(textLeft, item.rect.top() + kTextTop), item.rect.bottomRight());
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.text);
        // Every tab starts at y 0, so the strip begins right under the tallest tab, matching the
        // tab height layOutTabs() used.
        stripTop = std::max(stripTop, item.rect.bottom() + 1);
    }
    painter.fillRect(QRect(0, stripTop, width(), kStripHeight), buttonFace_);
}

void CXPTab::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint position = event->position().toPoint();
    const auto hit = std::find_if(items_.begin(), items_.end(),
                                  [&](const CXPTabItem &item) { return item.rect.contains(position); });
    if (hit == items_.end()) return;
    const int index = static_cast<int>(hit - items_.begin());
    // Clicking the selected tab does nothing; notify is emitted before select(), so a slot still
    // sees the old selectedIndex().
    if (index == selected_) return;
    emit notify({this, controlId_, controlId_, NM_TABCHANGE, index});
    select(index);
}

}  // namespace korvo::viewer
