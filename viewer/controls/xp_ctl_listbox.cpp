// Lays out and paints a side-bar section and follows the mouse over its title and items.
#include "controls/xp_ctl_listbox.h"

#include "controls/drawing_resources.h"
#include "controls/pictures.h"

#include <algorithm>
#include <utility>

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

namespace korvo::viewer {

CXPCtlListbox::CXPCtlListbox(int number, QString title, int pictureId)
    : number_(number), title_(std::move(title)), pictureId_(pictureId) {}

void CXPCtlListbox::addItem(int pictureId, QString text) { items_.push_back({std::move(text), pictureId, {}}); }

// Resetting the hovered index keeps draw() and the next mouseMoved() comparison from naming an
// item that no longer exists.
void CXPCtlListbox::clearItems() {
    items_.clear();
    hoveredItem_ = -1;
}

// Only the text changes here; the item's hit rectangle keeps its old width until the next
// layOut().
bool CXPCtlListbox::setItemText(int item, QString text) {
    if (item < 0 || item >= static_cast<int>(items_.size())) return false;
    items_[item].text = std::move(text);
    return true;
}

// Item lines start 35 pixels below `top` and each advances by 20 pixels, or the font height if
// taller; e.g. top 18, two items, font height 13: items at 53 and 73, lineTop 93, a 32-pixel
// picture ends at 85, so the bottom is 93 + 10 = 103.
int CXPCtlListbox::layOut(int left, int top, int right) {
    const QFontMetrics metrics(sidebarFonts().normal);
    int lineTop = top + kContentTop;
    for (CXPCtlListboxItem &item : items_) {
        const int textHeight = metrics.height();
        // The hit rectangle runs from the picture column to the end of the text, so a click to the
        // right of the text hits nothing.
        const int textRight = left + kItemTextLeft + metrics.horizontalAdvance(item.text);
        item.rect = QRect(QPoint(left + kItemPictureLeft, lineTop), QPoint(textRight - 1, lineTop + textHeight - 1));
        lineTop += std::max(kItemLineHeight, textHeight);
    }
    const QImage &picture = viewerPicture(pictureId_);
    // A kNoPicture section gets a null image of height 0, so only its items decide its bottom.
    const int pictureBottom = top + kContentTop + picture.height();
    const int bottom = std::max(lineTop, pictureBottom) + kBottomMargin;
    setRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    return bottom;
}

int CXPCtlListbox::itemAt(QPoint position) const {
    const auto hit = std::find_if(items_.begin(), items_.end(),
                                  [&](const CXPCtlListboxItem &item) { return item.rect.contains(position); });
    return hit == items_.end() ? -1 : static_cast<int>(hit - items_.begin());
}

QRect CXPCtlListbox::titleBand() const { return QRect(rect().left(), rect().top(), rect().width(), kTitleHeight); }

void CXPCtlListbox::draw(QPainter &painter) const {
    drawBody(painter);
    drawTitle(painter);
}

void CXPCtlListbox::drawTitle(QPainter &painter) const {
    const QRect band = titleBand();
    QLinearGradient gradient(band.topLeft(), band.topRight());
    gradient.setColorAt(0.0, Qt::white);
    gradient.setColorAt(1.0, kTitleGradientRight);
    // The band's two top lines are inset so its upper corners look rounded.
    painter.fillRect(band.adjusted(2, 0, -2, 1 - band.height()), gradient);
    painter.fillRect(band.adjusted(1, 1, -1, 2 - band.height()), gradient);
    // With a 24-row band the first fill covers row 0 only, the second row 1 only, and this one
    // rows 2 to 23 at full width.
    painter.fillRect(band.adjusted(0, 2, 0, 0), gradient);

    const QImage &arrow = viewerPicture(titleHovered_ ? IDB_ARROW_HOVERED : IDB_ARROW);
    // The arrow sits 4 pixels in from the band's right edge, and the title's text area ends just
    // left of it.
    const int arrowLeft = band.left() + band.width() - kArrowInsetRight - arrow.width();
    painter.drawImage(arrowLeft, band.top() + kArrowDown, arrow);

    painter.setFont(sidebarFonts().bold);
    painter.setPen(titleHovered_ ? kHoveredText : kText);
    const QRect textArea(QPoint(band.left() + kTitleTextLeft, band.top()), QPoint(arrowLeft - 1, band.bottom()));
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title_);
}

void CXPCtlListbox::drawBody(QPainter &painter) const {
    const QRect body = rect().adjusted(0, kTitleHeight, 0, 0);
    painter.fillRect(body, kSectionBody);
    painter.setPen(Qt::white);
    // A 1-pixel pen outlines a QRect one pixel beyond its width and height, so the rectangle is
    // shrunk by one to keep the white frame inside the body.
    painter.drawRect(body.adjusted(0, 0, -1, -1));

    const QImage &picture = viewerPicture(pictureId_);
    if (!picture.isNull())
        painter.drawImage(rect().left() + rect().width() - kPictureInsetRight - picture.width(),
                          rect().top() + kContentTop, picture);

    painter.setFont(sidebarFonts().normal);
    for (std::size_t index = 0; index < items_.size(); ++index) {
        const CXPCtlListboxItem &item = items_[index];
        const QImage &itemPicture = viewerPicture(item.pictureId);
        // Item pictures go into a 16 x 16 box one row above the item's top, scaled when their size
        // differs.
        if (!itemPicture.isNull()) painter.drawImage(QRect(item.rect.left(), item.rect.top() - 1, 16, 16), itemPicture);
        painter.setPen(static_cast<int>(index) == hoveredItem_ ? kHoveredText : kText);
        // The text starts 33 pixels from the section's left, the same offset layOut() measured the
        // text from.
        const QRect textArea(QPoint(rect().left() + kItemTextLeft, item.rect.top()), item.rect.bottomRight());
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.text);
    }
}

// changed is true only when the title or item under the mouse differs from last time, which lets
// the side bar skip repaints; a point outside every rectangle, such as (-1, -1), clears both.
HoverResult CXPCtlListbox::mouseMoved(QPoint position) {
    const bool overTitle = titleBand().contains(position);
    const int overItem = itemAt(position);
    const bool changed = overTitle != titleHovered_ || overItem != hoveredItem_;
    titleHovered_ = overTitle;
    hoveredItem_ = overItem;
    return {changed, overTitle || overItem >= 0};
}

}  // namespace korvo::viewer
