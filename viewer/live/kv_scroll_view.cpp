// Keeps the scroll bars' ranges matched to the image and the viewport, and tells the parent
// of every scroll instead of moving pixels itself: the picture is redrawn from the frame.
#include "live/kv_scroll_view.h"

#include "controls/viewer_message.h"

#include <algorithm>

#include <QResizeEvent>
#include <QScrollBar>

namespace korvo::viewer {

CkvScrollView::CkvScrollView(QWidget *parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("kvScrollView"));
    setCursor(Qt::ArrowCursor);
    setFrameShape(QFrame::NoFrame);
    viewport()->setBackgroundRole(QPalette::Dark);  // the application-workspace colour
    viewport()->setAutoFillBackground(true);
    updateRanges();
}

void CkvScrollView::setScrollSizes(QSize size) {
    sizes_ = size;
    updateRanges();
}

QPoint CkvScrollView::scrollPosition() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

void CkvScrollView::scrollContentsBy(int, int) {
    if (parentWidget() != nullptr) postViewerMessage(parentWidget(), WM_SCROLLED);
    viewport()->update();
}

void CkvScrollView::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    updateRanges();
}

// The display object paints over the viewport; the area itself has nothing to add.
void CkvScrollView::paintEvent(QPaintEvent *) {}

void CkvScrollView::updateRanges() {
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, sizes_.width() - view.width()));
    horizontalScrollBar()->setPageStep(std::max(1, view.width()));
    horizontalScrollBar()->setSingleStep(std::max(1, view.width() / 10));
    verticalScrollBar()->setRange(0, std::max(0, sizes_.height() - view.height()));
    verticalScrollBar()->setPageStep(std::max(1, view.height()));
    verticalScrollBar()->setSingleStep(std::max(1, view.height() / 10));
}

}  // namespace korvo::viewer
