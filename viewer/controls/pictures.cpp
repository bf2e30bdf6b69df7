// Paints each picture with QPainter in the panel's blue tones, on first request.
#include "controls/pictures.h"

#include "controls/drawing_resources.h"

#include <map>

#include <QPainter>

namespace korvo::viewer {
namespace {

QImage blankImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A round button with a double chevron pointing up, as on a section that can be folded.
QImage arrow(const QColor &ring) {
    QImage image = blankImage(18, 18);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ring, 1.0));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(0.5, 0.5, 17, 17));
    painter.setPen(QPen(ring, 1.6));
    for (double y : {7.0, 11.0}) painter.drawPolyline(QPolygonF({{5.5, y + 2}, {9.0, y - 1.5}, {12.5, y + 2}}));
    return image;
}

// A capture board: a green card with a gold edge connector.
QImage device() {
    QImage image = blankImage(16, 16);
    QPainter painter(&image);
    painter.fillRect(1, 3, 14, 9, QColor(40, 120, 60));
    painter.fillRect(3, 5, 5, 4, QColor(30, 30, 30));
    painter.fillRect(10, 5, 3, 2, QColor(200, 200, 200));
    for (int x = 2; x < 14; x += 2) painter.fillRect(x, 12, 1, 2, QColor(210, 170, 40));
    return image;
}

// A video input: a camera body with its lens.
QImage input() {
    QImage image = blankImage(16, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kText);
    painter.drawRoundedRect(QRectF(1, 4, 10, 8), 1.5, 1.5);
    painter.drawPolygon(QPolygonF({{11, 7}, {15, 4.5}, {15, 11.5}, {11, 9}}));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(3.5, 5.5, 5, 5));
    return image;
}

// The details picture: a round information sign.
QImage details() {
    QImage image = blankImage(32, 32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kText, 1.5));
    painter.setBrush(QColor(235, 240, 252));
    painter.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kText);
    painter.drawEllipse(QRectF(14, 7, 4, 4));
    painter.drawRect(QRectF(14, 13, 4, 12));
    return image;
}

std::map<int, QImage> paintAll() {
    return {{IDB_ARROW, arrow(kText)},
            {IDB_ARROW_HOVERED, arrow(kHoveredText)},
            {IDB_DEVICE, device()},
            {IDB_DETAILS, details()},
            {IDB_INPUT, input()}};
}

}  // namespace

const QImage &viewerPicture(int id) {
    static const std::map<int, QImage> pictures = paintAll();
    static const QImage none;
    const auto found = pictures.find(id);
    return found != pictures.end() ? found->second : none;
}

}  // namespace korvo::viewer
