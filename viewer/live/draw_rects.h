// The rectangles a full-size picture is drawn with: the part of the image under the scroll
// view's client area at its scroll position, and where that part lands, never beyond the image.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace korvo::viewer {

struct DrawRects {
    QRect source;       // in image pixels
    QRect destination;  // in the scroll view's client coordinates
};

// `client` is the scroll view's client rectangle, `scroll` its scroll position, `image` the
// image size. Each rectangle's width and height are the drawn extents (the drawing call's
// right - left and bottom - top).
DrawRects fullSizeRects(const QRect &client, QPoint scroll, QSize image);

}  // namespace korvo::viewer
