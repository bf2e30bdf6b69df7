// The rate is the frames counted since the previous sample over the time since it, sampled
// once a second: steady to read and cheap, whatever the board's rate.
#include "app/status_line.h"

#include "app/frame_meter.h"

#include <QLabel>
#include <QStatusBar>

namespace korvo::viewer {
namespace {

constexpr int kSampleMs = 1000;

}  // namespace

CStatusLine::CStatusLine(QStatusBar &bar, const FrameCounts &counts)
    : QObject(&bar), counts_(counts), label_(new QLabel(&bar)) {
    bar.addWidget(label_, 1);
    connect(&ticker_, &QTimer::timeout, this, &CStatusLine::sample);
    ticker_.start(kSampleMs);
    sinceSample_.start();
    framesAtSample_ = counts_.frames();
    show();
}

void CStatusLine::setFrameSize(QSize size) {
    size_ = size;
    show();
}

void CStatusLine::setCapturing(bool on) {
    capturing_ = on;
    show();
}

QString CStatusLine::text() const { return label_->text(); }

void CStatusLine::sample() {
    const uint64_t frames = counts_.frames();
    const qint64 elapsedMs = sinceSample_.restart();
    rate_ = elapsedMs > 0 ? double(frames - framesAtSample_) * 1000.0 / double(elapsedMs) : 0.0;
    framesAtSample_ = frames;
    show();
}

void CStatusLine::show() {
    const QString size = size_.isValid() ? tr("%1 x %2").arg(size_.width()).arg(size_.height()) : tr("no picture");
    label_->setText(tr("%1   %2 frames/s   %3 dropped   %4")
                        .arg(size)
                        .arg(rate_, 0, 'f', 2)
                        .arg(counts_.drops())
                        .arg(capturing_ ? tr("capturing") : tr("capture stopped")));
}

}  // namespace korvo::viewer
