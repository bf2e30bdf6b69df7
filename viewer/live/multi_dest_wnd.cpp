// The multi-buffer window's handlers. A new recording starts at every show; a frame stored on the
// library's thread reaches the widgets only through the WM_VIDEOSIZE it posts, tagged with its
// recording so that a frame of an emptied recording cannot move the new one's scroll bar.
#include "live/multi_dest_wnd.h"

#include "controls/drawing_resources.h"
#include "controls/viewer_message.h"
#include "live/draw_rects.h"
#include "live/kv_scroll_view.h"
#include "live/vid_blt.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>

namespace korvo::viewer {

namespace {

// Where the scroll bar and the label sit until the first layout.
const QRect kCreatedScrollBar(QPoint(10, 520), QPoint(219, 539));
const QRect kCreatedLabel(QPoint(10, 550), QPoint(419, 579));
// The full-size destination is clamped to this size in a dimension no frame has set yet.
constexpr QSize kNoFrameSize(720, 480);

}  // namespace

CMultiDestWnd::CMultiDestWnd(QWidget *parent, const QRect &geometry, CVidBlt *display, LocalClock clock)
    : QWidget(parent),
      recording_(std::move(clock)),
      display_(display),
      scrollBar_(new QScrollBar(Qt::Horizontal, this)),
      label_(new QLabel(QStringLiteral("Frame 1 of 0"), this)),
      scrollView_(new CkvScrollView(this)) {
    setObjectName(QStringLiteral("MultiDestWnd"));
    setCursor(Qt::ArrowCursor);
    setGeometry(geometry);
    hide();

    scrollBar_->setGeometry(kCreatedScrollBar);
    scrollBar_->setRange(0, 0);
    scrollBar_->setPageStep(1);
    scrollBar_->setValue(0);
    connect(scrollBar_, &QAbstractSlider::actionTriggered, this, &CMultiDestWnd::scrollBarAction);

    label_->setGeometry(kCreatedLabel);
    label_->setFont(panelFont("Tahoma", 400));

    scrollView_->hide();
    scrollView_->setScrollSizes(kNoFrameSize);
}

int CMultiDestWnd::storeFrame(const void *data, int width, int height, int bits, const KvFrameInfo &record) {
    const FrameRecording::StoreResult result = recording_.store(data, width, height, bits, record);
    if (result.outcome == FrameRecording::Outcome::Full) return -1;
    if (result.outcome == FrameRecording::Outcome::Stored)
        postViewerMessage(this, WM_VIDEOSIZE, static_cast<intptr_t>(result.recording), result.count);
    return 0;
}

void CMultiDestWnd::setScaleToFit(bool scaleToFit) {
    scaleToFit_ = scaleToFit;
    if (isVisible()) {
        scrollView_->setVisible(!scaleToFit);
        if (scaleToFit) {
            drawScaledToFit();
        } else {
            const QSize frame = shownSize();
            drawFullSize(QSize(frame.width() == 0 ? kNoFrameSize.width() : frame.width(),
                               frame.height() == 0 ? kNoFrameSize.height() : frame.height()));
            display_->redraw();
        }
    }
    update();
}

bool CMultiDestWnd::event(QEvent *event) {
    if (const CViewerMessage *message = CViewerMessage::received(event)) {
        switch (message->message()) {
        case WM_VIDEOSIZE:
            frameStored(static_cast<unsigned>(message->wParam()), static_cast<int>(message->lParam()));
            return true;
        case WM_SCROLLED: fullSizeScrolled(); return true;
        default: break;
        }
    }
    return QWidget::event(event);
}

void CMultiDestWnd::resizeEvent(QResizeEvent *) {
    const int cx = width();
    const int cy = height();
    const int s = scrollBar_->height();
    scrollBar_->setGeometry(10, cy - s - 10, std::max(0, cx - 20), s);
    label_->setGeometry(10, cy - s - 30, 300, 15);
    scrollView_->setGeometry(0, 0, cx, std::max(0, cy - kBandHeight));
    if (!isVisible()) return;
    if (scaleToFit_)
        drawScaledToFit();
    else
        drawFullSize(shownSize());
}

// The window system also shows and hides the window when the main window is restored or
// minimised; only the view showing the tab starts a recording, so those pass by.
void CMultiDestWnd::showEvent(QShowEvent *event) {
    if (event->spontaneous()) return;
    scrollView_->viewport()->update();
    if (scaleToFit_) {
        drawScaledToFit();
        scrollView_->hide();
    } else {
        // Shown first: a hidden scroll view has not laid out its viewport, which the rectangles
        // are computed from.
        scrollView_->show();
        drawFullSize(shownSize());
    }
    currentRecording_ = recording_.start();
    // The label keeps naming the last frame shown until the new recording's first one arrives.
    scrollBar_->setRange(0, 0);
    scrollBar_->setValue(0);
}

void CMultiDestWnd::hideEvent(QHideEvent *event) {
    if (event->spontaneous()) return;
    scrollView_->hide();
    recording_.stop();
}

// The picture itself needs no request here: the display object draws its frame whenever its
// drawing target (this window or the scroll view's viewport) paints, so asking it to redraw from
// inside this paint would only schedule the next one, for ever.
void CMultiDestWnd::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(band(), palette().color(QPalette::Button));
}

void CMultiDestWnd::frameStored(unsigned recording, int count) {
    if (recording != currentRecording_) return;
    // While recording, the newest frame is on screen.
    scrollBar_->setRange(0, count - 1);
    scrollBar_->setValue(count - 1);
    showFrame(count - 1);
}

void CMultiDestWnd::fullSizeScrolled() {
    // A scroll the scroll view reports after it was hidden must not take the display object
    // away from where the picture is drawn now.
    if (!isVisible() || scaleToFit_) return;
    drawFullSize(shownSize());
    display_->redraw();
}

// QScrollBar moves its slider for the action before this runs and propagates the value after,
// so value() is still where the bar was. The window's own rules replace the slider's: the end
// actions step one frame, as the arrows do, and every move stays within the range.
void CMultiDestWnd::scrollBarAction(int action) {
    const int position = scrollBar_->value();
    const int first = scrollBar_->minimum();
    const int last = scrollBar_->maximum();
    const int page = scrollBar_->pageStep();
    int target = position;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:  // line right
    case QAbstractSlider::SliderToMaximum:      // right end
        target = std::min(position + 1, last);
        break;
    case QAbstractSlider::SliderPageStepSub:  // page left
        target = std::max(position - page, first);
        break;
    case QAbstractSlider::SliderPageStepAdd:  // page right
        target = std::min(position + page, last);
        break;
    case QAbstractSlider::SliderMove:  // thumb track and thumb position
        target = scrollBar_->sliderPosition();
        break;
    case QAbstractSlider::SliderSingleStepSub:  // line left
    case QAbstractSlider::SliderToMinimum:      // left end
        target = std::max(position - 1, first);
        break;
    default:  // end of scrolling: nothing moves
        return;
    }
    scrollBar_->setSliderPosition(target);
    showFrame(target);
}

void CMultiDestWnd::showFrame(int index) {
    const std::optional<FRAMEINFO> frame = recording_.frame(index);
    if (!frame) return;
    display_->frame(frame->address, frame->width, frame->height, frame->bits, frame->record);
    const LocalTime &arrival = frame->arrival;
    label_->setText(QString::asprintf("%d:%02d:%02d.%03d   [%d of %d]", arrival.hour, arrival.minute, arrival.second,
                                      arrival.milliseconds, index + 1, recording_.count()));
    update(band());
    shown_ = *frame;
}

QRect CMultiDestWnd::pictureArea() const { return QRect(0, 0, width(), std::max(0, height() - kBandHeight)); }

QRect CMultiDestWnd::band() const { return QRect(0, height() - kBandHeight, width(), kBandHeight); }

QSize CMultiDestWnd::shownSize() const { return QSize(shown_.width, shown_.height); }

void CMultiDestWnd::drawScaledToFit() {
    const QRect destination = pictureArea();
    display_->setDrawingTarget(this, nullptr, &destination);
}

void CMultiDestWnd::drawFullSize(QSize clamp) {
    scrollView_->setScrollSizes(shownSize());
    const QRect client = scrollView_->viewport()->rect();
    const QPoint scroll = scrollView_->scrollPosition();
    const QRect source = fullSizeRects(client, scroll, shownSize()).source;
    const QRect destination = fullSizeRects(client, scroll, clamp).destination;
    display_->setDrawingTarget(scrollView_->viewport(), &source, &destination);
}

}  // namespace korvo::viewer
