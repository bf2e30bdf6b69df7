// Full-size drawing: source (x, y, min(x + C.width, W), min(y + C.height, H)) and destination
// (C.left, C.top, min(C.right, W), min(C.bottom, H)), edges exclusive.
#include "live/draw_rects.h"

#include <algorithm>

namespace korvo::viewer {

DrawRects fullSizeRects(const QRect &client, QPoint scroll, QSize image) {
    const int clientRight = client.left() + client.width();
    const int clientBottom = client.top() + client.height();
    const int sourceRight = std::min(scroll.x() + client.width(), image.width());
    const int sourceBottom = std::min(scroll.y() + client.height(), image.height());
    const int destinationRight = std::min(clientRight, image.width());
    const int destinationBottom = std::min(clientBottom, image.height());
    return {QRect(QPoint(scroll.x(), scroll.y()), QSize(sourceRight - scroll.x(), sourceBottom - scroll.y())),
            QRect(client.topLeft(), QSize(destinationRight - client.left(), destinationBottom - client.top()))};
}

}  // namespace korvo::viewer
