// The full-size picture's scrolling frame: a scroll area over an image of the scroll sizes that
// draws nothing itself (the display object draws into its viewport). Every scroll posts
// WM_SCROLLED to the parent, which then moves the display object's source rectangle.
#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QSize>

namespace korvo::viewer {

class CkvScrollView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit CkvScrollView(QWidget *parent);

    // The size of the image scrolled over; the bars' ranges follow it and the viewport's size.
    void setScrollSizes(QSize size);
    QSize scrollSizes() const { return sizes_; }
    // The image point at the viewport's top left corner.
    QPoint scrollPosition() const;

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateRanges();

    QSize sizes_{720, 480};
};

}  // namespace korvo::viewer
