// One titled section of the side bar: a title band with an arrow, a body with an optional
// section picture and a column of items, each an optional 16 x 16 picture and a line of text.
// The section lays itself out below a given top and keeps each item's rectangle for hit tests.
#pragma once

#include "controls/base_xp_ctl.h"

#include <vector>

#include <QString>

namespace korvo::viewer {

struct CXPCtlListboxItem {
    QString text;
    int pictureId;
    QRect rect;  // the picture column and the text, the area a click must hit
};

class CXPCtlListbox : public CBaseXPCtl {
public:
    // Geometry of a section, in pixels from its top-left corner.
    static constexpr int kTitleHeight = 24;
    static constexpr int kTitleTextLeft = 12;
    static constexpr int kArrowInsetRight = 4;
    static constexpr int kArrowDown = 2;
    static constexpr int kContentTop = 35;  // first item and the section picture
    static constexpr int kPictureInsetRight = 10;
    static constexpr int kItemPictureLeft = 12;
    static constexpr int kItemTextLeft = 33;
    static constexpr int kItemLineHeight = 20;  // unless the text is taller
    static constexpr int kBottomMargin = 10;

    CXPCtlListbox(int number, QString title, int pictureId);

    int number() const { return number_; }
    const QString &title() const { return title_; }
    const std::vector<CXPCtlListboxItem> &items() const { return items_; }
    int hoveredItem() const { return hoveredItem_; }
    bool titleHovered() const { return titleHovered_; }

    void addItem(int pictureId, QString text);
    void clearItems();
    // False when the section has no such item.
    bool setItemText(int item, QString text);

    // Places the section between `left` and `right` with its top at `top`, computes its item
    // rectangles and returns its bottom (exclusive), where the next section starts.
    int layOut(int left, int top, int right);

    // The item whose rectangle holds `position`, or -1.
    int itemAt(QPoint position) const;

    void draw(QPainter &painter) const override;
    HoverResult mouseMoved(QPoint position) override;

private:
    QRect titleBand() const;
    void drawTitle(QPainter &painter) const;
    void drawBody(QPainter &painter) const;

    int number_;
    QString title_;
    int pictureId_;
    bool titleHovered_ = false;
    int hoveredItem_ = -1;
    std::vector<CXPCtlListboxItem> items_;
};

}  // namespace korvo::viewer
