// The "Multi-buffer Capture" tab's window: records every frame it receives while shown, with its
// local time of arrival, and lets the user step through the recording with a scroll bar. The
// chosen frame is drawn by the view's display object, scaled into the window's picture area or
// at full size in its own scroll view; the bottom 60 pixels hold the scroll bar and the label.
//
// Frames come in on the library's callback thread (storeFrame); everything else runs on the GUI
// thread. Each stored frame posts WM_VIDEOSIZE to the window itself, which then shows the newest
// frame, so the library's thread never touches a widget.
#pragma once

#include "live/frame_info.h"
#include "live/frame_recording.h"
#include "live/local_time.h"

#include <korvo/korvo.h>

#include <QWidget>

class QLabel;
class QScrollBar;

namespace korvo::viewer {

class CkvScrollView;
class CVidBlt;

class CMultiDestWnd : public QWidget {
    Q_OBJECT

public:
    // Height of the band at the bottom that holds the scroll bar and the label.
    static constexpr int kBandHeight = 60;

    // Created hidden at `geometry` in `parent` (the view). `display` belongs to the view and
    // outlives this window; `clock` stamps each frame's arrival.
    CMultiDestWnd(QWidget *parent, const QRect &geometry, CVidBlt *display, LocalClock clock = currentLocalTime);

    // Library thread. Records the frame while the window is shown (0, also when it is hidden and
    // the frame is dropped); -1 when the frame does not fit in what is left of the recording
    // buffer: nothing is stored, and capture should stop.
    int storeFrame(const void *data, int width, int height, int bits, const KvFrameInfo &record);

    // Scaled into the picture area (true, the start) or at full size in the scroll view.
    void setScaleToFit(bool scaleToFit);

    // The view keeps its scroll sizes and invalidates it when the frame size changes.
    CkvScrollView *scrollView() const { return scrollView_; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // WM_VIDEOSIZE from storeFrame: `count` frames are stored in recording `recording`.
    void frameStored(unsigned recording, int count);
    // WM_SCROLLED from the scroll view.
    void fullSizeScrolled();
    // The scroll bar's action, before its value moves.
    void scrollBarAction(int action);
    // Hands stored frame `index` to the display object and names it in the label; nothing
    // happens when there is no such frame.
    void showFrame(int index);

    QRect pictureArea() const;
    QRect band() const;
    QSize shownSize() const;
    // The display object draws the whole frame scaled into the picture area.
    void drawScaledToFit();
    // The display object draws the shown frame's part under the scroll view's viewport; the
    // destination is clamped to `clamp` instead of the frame's size.
    void drawFullSize(QSize clamp);

    FrameRecording recording_;
    CVidBlt *const display_;
    bool scaleToFit_ = true;
    FRAMEINFO shown_{};
    // GUI thread: the recording the scroll bar follows; WM_VIDEOSIZE of older ones are stale.
    unsigned currentRecording_ = 0;
    QScrollBar *scrollBar_;
    QLabel *label_;
    CkvScrollView *scrollView_;
};

}  // namespace korvo::viewer
