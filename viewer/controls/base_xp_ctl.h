// The common shape of the side bar's painters: a rectangle, a way to draw into the side bar's
// surface, and a way to follow the mouse so hover colours and the cursor can change.
#pragma once

#include <QPoint>
#include <QRect>

class QPainter;

namespace korvo::viewer {

// What a painter made of a mouse move: whether its picture changed (so the side bar repaints)
// and whether the mouse is over something that reacts (so the side bar shows the hand cursor).
struct HoverResult {
    bool changed = false;
    bool overActive = false;
};

class CBaseXPCtl {
public:
    virtual ~CBaseXPCtl() = default;

    const QRect &rect() const { return rect_; }
    void setRect(const QRect &rect) { rect_ = rect; }

    virtual void draw(QPainter &painter) const = 0;
    // A position outside every widget (for instance when the mouse leaves) clears the hover.
    virtual HoverResult mouseMoved(QPoint position) { return {}; }

private:
    QRect rect_;
};

}  // namespace korvo::viewer
