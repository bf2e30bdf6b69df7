// The status bar's line: the current frame size, the frame rate over the last second, the
// board's drops and whether the viewer has capture on, e.g.
// "720 x 480   29.97 frames/s   0 dropped   capturing". Everything it shows is read or told on
// the GUI thread: the size and the capture state by the view, the counts from the meters'
// lock-free counters once a second.
#pragma once

#include <cstdint>

#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QTimer>

class QLabel;
class QStatusBar;

namespace korvo::viewer {

class FrameCounts;

class CStatusLine : public QObject {
    Q_OBJECT

public:
    CStatusLine(QStatusBar &bar, const FrameCounts &counts);

    void setFrameSize(QSize size);
    void setCapturing(bool on);
    QString text() const;

private:
    void sample();
    void show();

    const FrameCounts &counts_;
    QLabel *label_;
    QTimer ticker_;
    QElapsedTimer sinceSample_;
    uint64_t framesAtSample_ = 0;
    double rate_ = 0;
    QSize size_;
    bool capturing_ = false;
};

}  // namespace korvo::viewer
