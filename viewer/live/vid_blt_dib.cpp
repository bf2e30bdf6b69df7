// Frames in, the newest drawn when the drawing target paints, the shown one saved. Writers
// hold writeLock_ for their copy and exchangeLock_ only to hand the copy over; the GUI thread
// holds exchangeLock_ only to take the newest, then draws or saves it with no lock held, as
// no writer touches the shown buffer.
#include "live/vid_blt_dib.h"

#include "controls/viewer_message.h"
#include "imaging/image_writers.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QWidget>

namespace korvo::viewer {
namespace {

// A writer waits this long for another one before it skips its frame.
constexpr std::chrono::milliseconds kWriteLockLimit{100};
constexpr int kAllFormats = 7;

size_t bytesPerPixel(int bits) { return size_t(((bits & 0xFF) + 7) / 8); }

std::optional<imaging::PixelLayout> layoutOf(int bits) {
    switch (bits) {
    case 32: return imaging::PixelLayout::Bgrx32;
    case 8: return imaging::PixelLayout::Gray8;
    case 10: return imaging::PixelLayout::Gray10;
    default: return std::nullopt;
    }
}

std::optional<imaging::ImageFormat> formatOf(int kind) {
    switch (kind) {
    case kSaveBitmap: return imaging::ImageFormat::Bmp;
    case kSave8BitBitmap: return imaging::ImageFormat::GrayBmp;
    case kSaveJpeg: return imaging::ImageFormat::Jpeg;
    case kSaveTiff: return imaging::ImageFormat::Tiff;
    default: return std::nullopt;
    }
}

// The widget a picture is painted on: a scroll area shows its picture in its viewport.
QWidget *surfaceOf(QWidget *window) {
    if (auto *scrollArea = qobject_cast<QAbstractScrollArea *>(window)) return scrollArea->viewport();
    return window;
}

}  // namespace

// The buffers are reserved, not touched: only the pages frames reach are ever made resident.
CVidBltDib::CVidBltDib(QObject *parent)
    : QObject(parent), conversion_(std::make_unique_for_overwrite<uint8_t[]>(kConversionBufferBytes)) {
    for (Picture &picture : pictures_) picture.pixels = std::make_unique_for_overwrite<uint8_t[]>(kFrameBufferBytes);
}

CVidBltDib::~CVidBltDib() {
    {
        TimedMutexLock lock(writeLock_);
        stopped_ = true;
    }
    if (surface_) surface_->removeEventFilter(this);
}

int CVidBltDib::frame(const void *data, int width, int height, int bits, const KvFrameInfo &) {
    if (data == nullptr || width <= 0 || height <= 0) return 0;
    announceSize(width, height);
    const size_t bytes = size_t(width) * size_t(height) * bytesPerPixel(bits);
    if (bytes > kFrameBufferBytes || !writeLock_.tryLockFor(kWriteLockLimit)) return 0;
    if (!stopped_) {
        Picture &picture = pictures_[writing_];
        std::memcpy(picture.pixels.get(), data, bytes);
        picture.width = width;
        picture.height = height;
        picture.bits = bits & 0xFF;
        {
            platform::MutexLock lock(exchangeLock_);
            std::swap(writing_, newest_);
            fresh_ = true;
        }
        requestPaint();
    }
    writeLock_.unlock();
    return 0;
}

// Exactly one message per change, whichever thread sees the new size first.
void CVidBltDib::announceSize(int width, int height) {
    const uint64_t size = uint64_t(uint32_t(width)) << 32 | uint32_t(height);
    if (lastPosted_.exchange(size) == size) return;
    if (QObject *receiver = receiver_) postViewerMessage(receiver, message_, width, height);
}

// One queued repaint at a time: frames that come before it runs ask for nothing more, and
// the paint then draws the newest of them.
void CVidBltDib::requestPaint() {
    if (paintRequested_.exchange(true)) return;
    QMetaObject::invokeMethod(this, "paintQueued", Qt::QueuedConnection);
}

void CVidBltDib::paintQueued() {
    paintRequested_ = false;
    redraw();
}

void CVidBltDib::setNotification(QObject *receiver, int message) {
    message_ = message;
    receiver_ = receiver;
}

int CVidBltDib::formats() const { return kAllFormats; }

void CVidBltDib::setDrawingTarget(QWidget *window, const QRect *source, const QRect *destination) {
    QWidget *surface = surfaceOf(window);
    if (surface != surface_) {
        if (surface_) surface_->removeEventFilter(this);
        surface_ = surface;
        if (surface_) surface_->installEventFilter(this);
    }
    source_ = source != nullptr ? *source : QRect();
    destination_ = destination != nullptr ? *destination : QRect();
}

// A target asking from its own paint event gets the picture from that paint already; another
// repaint would only ask for the next one, for ever.
void CVidBltDib::redraw() {
    if (!surface_ || surface_->testAttribute(Qt::WA_WState_InPaintEvent)) return;
    surface_->update(destination_.isEmpty() ? surface_->rect() : destination_);
}

const CVidBltDib::Picture *CVidBltDib::takeNewest() {
    platform::MutexLock lock(exchangeLock_);
    if (fresh_) {
        std::swap(shown_, newest_);
        fresh_ = false;
    }
    const Picture &shown = pictures_[shown_];
    return shown.width > 0 ? &shown : nullptr;
}

bool CVidBltDib::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Paint && watched == surface_) draw(*surface_);
    return false;  // the target paints its own part after the picture
}

void CVidBltDib::draw(QWidget &surface) {
    const Picture *picture = takeNewest();
    if (picture == nullptr) return;
    const QImage image = imageOf(*picture);
    if (image.isNull()) return;
    // Qt clips a source rectangle to the image and shrinks the destination with it, so a
    // rectangle left from a larger frame never reads beyond this one.
    const QRect source = source_.isEmpty() ? image.rect() : source_;
    const QRect destination = destination_.isEmpty() ? surface.rect() : destination_;
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);  // nearest sampling, as COLORONCOLOR
    painter.setCompositionMode(QPainter::CompositionMode_Source);   // the unused byte is no alpha
    painter.drawImage(destination, image, source);
}

// The image wraps the shown buffer (or the conversion buffer); it lives only for one draw.
QImage CVidBltDib::imageOf(const Picture &picture) {
    const int width = picture.width, height = picture.height;
    switch (picture.bits) {
    case 32: return QImage(picture.pixels.get(), width, height, width * 4, QImage::Format_RGB32);
    case 8: return QImage(picture.pixels.get(), width, height, width, QImage::Format_Grayscale8);
    case 10: {
        const size_t samples = size_t(width) * size_t(height);
        if (samples > kConversionBufferBytes) return {};
        const uint8_t *cells = picture.pixels.get();  // 16-bit little-endian cells
        for (size_t i = 0; i < samples; ++i) conversion_[i] = uint8_t((cells[2 * i] | cells[2 * i + 1] << 8) >> 2);
        return QImage(conversion_.get(), width, height, width, QImage::Format_Grayscale8);
    }
    default: return {};
    }
}

int CVidBltDib::save(const std::filesystem::path &path, int kind) {
    const Picture *picture = takeNewest();
    const std::optional<imaging::ImageFormat> format = formatOf(kind);
    if (picture == nullptr || !format) return -1;
    const std::optional<imaging::PixelLayout> layout = layoutOf(picture->bits);
    if (!layout) return -1;
    const imaging::FrameView view{picture->pixels.get(), picture->width, picture->height,
                                  std::ptrdiff_t(size_t(picture->width) * bytesPerPixel(picture->bits)), *layout};
    return imaging::SaveImage(view, path, *format, nullptr) ? 0 : -1;
}

}  // namespace korvo::viewer
