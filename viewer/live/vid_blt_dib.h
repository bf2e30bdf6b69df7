// The display object: takes frames on the library's callback thread, keeps the newest and
// draws it into one drawing target on the GUI thread, scaled with nearest sampling; saves the
// frame it shows. Qt paints only inside a widget's paint event, so a frame does not draw: it
// asks for one repaint of the target (several frames before that paint give one paint of the
// newest), and the picture is drawn when the target's paint event comes, through an event
// filter, before the target paints its own decorations.
//
// The library's thread never waits for a paint or a save: frames go through three buffers
// (one being written, the newest complete one, the one shown), and the lock between the
// writer and the GUI thread is held only to exchange two of them.
#pragma once

#include "live/timed_mutex.h"
#include "live/vid_blt.h"
#include "platform/mutex.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QRect>

class QImage;

namespace korvo::viewer {

class CVidBltDib : public QObject, public CVidBlt {
    Q_OBJECT

public:
    static constexpr size_t kFrameBufferBytes = 0x1000000;      // 16 MiB, each of the three
    static constexpr size_t kConversionBufferBytes = 0x400000;  // 4 MiB of 8-bit grey

    // Lives on the GUI thread; frame() may be called from any thread.
    explicit CVidBltDib(QObject *parent = nullptr);
    // A frame still being taken is finished first; none is taken afterwards. The capture path
    // must have stopped forwarding to it by then.
    ~CVidBltDib() override;

    // Copies the frame (skipped when another one is being copied for longer than 100 ms, or
    // it is larger than a frame buffer) and asks for a repaint of the drawing target. 0.
    int frame(const void *data, int width, int height, int bits, const KvFrameInfo &info) override;
    void setNotification(QObject *receiver, int message) override;
    int formats() const override;
    // A scroll area's picture is drawn into its viewport, in the viewport's coordinates.
    void setDrawingTarget(QWidget *window, const QRect *source, const QRect *destination) override;
    // 32-bit frames are saved as blue, green, red, unused; 8-bit ones as grey; 10-bit ones as
    // grey by their top 8 bits. -1 with no frame yet, another bit count, or a failed write.
    int save(const std::filesystem::path &path, int kind) override;
    // Every paint of the target draws the picture, so a call from the target's own paint
    // event does nothing.
    void redraw() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    // The queued repaint, on the GUI thread. Queued by name: Qt then makes the call's event
    // in its own code, so nothing the thread sanitizer watches crosses threads through Qt's
    // queue, whose lock it cannot see.
    void paintQueued();

private:
    struct Picture {
        std::unique_ptr<uint8_t[]> pixels;
        int width = 0, height = 0, bits = 0;  // bits: the low 8 bits of the frame's
    };

    void announceSize(int width, int height);
    void requestPaint();
    // The newest complete frame, now the shown one; null before the first. GUI thread.
    const Picture *takeNewest() EXCLUDES(exchangeLock_);
    // The shown frame as 8-bit grey or 32-bit colour; null for a bit count not drawn. GUI thread.
    QImage imageOf(const Picture &picture);
    void draw(QWidget &surface);

    std::atomic<QObject *> receiver_{nullptr};
    std::atomic<int> message_{0};
    // The last frame size posted, width in the high half; (-1, -1) before the first.
    std::atomic<uint64_t> lastPosted_{~uint64_t{0}};
    std::atomic<bool> paintRequested_{false};

    std::array<Picture, 3> pictures_;
    // Between writers of frames (the library's thread, the multi-buffer window's playback).
    TimedMutex writeLock_;
    int writing_ GUARDED_BY(writeLock_) = 0;
    bool stopped_ GUARDED_BY(writeLock_) = false;
    // Between a writer handing over a frame and the GUI thread taking the newest.
    platform::Mutex exchangeLock_;
    int newest_ GUARDED_BY(exchangeLock_) = 1;
    bool fresh_ GUARDED_BY(exchangeLock_) = false;  // newest_ holds a frame not yet shown
    int shown_ GUARDED_BY(exchangeLock_) = 2;

    // GUI thread only.
    QPointer<QWidget> surface_;
    QRect source_, destination_;  // empty: the whole frame, the whole surface
    std::unique_ptr<uint8_t[]> conversion_;
};

}  // namespace korvo::viewer
