// The main view's tab strip: tabs sized to their text, the selected one filled and in bold, a
// 3-pixel strip under them. The bar makes itself as high as a tab plus that strip; the view
// reads this height to place what lies below. Clicking a tab that is not selected tells the
// parent with NM_TABCHANGE and then selects it; selecting by program tells no one.
#pragma once

#include "controls/notification.h"

#include <vector>

#include <QColor>
#include <QFont>
#include <QWidget>

namespace korvo::viewer {

struct CXPTabItem {
    QString text;
    int selectedPictureId;
    int pictureId;  // when not selected
    QRect rect;
    bool selected = false;
    QSize pictureSize;
    QColor fill;  // button face
    QColor line;  // button shadow
};

class CXPTab : public QWidget {
    Q_OBJECT

public:
    // Geometry of a tab around its text (and picture), in pixels.
    static constexpr int kExtraWidth = 14;
    static constexpr int kExtraHeight = 9;
    static constexpr int kPictureGap = 3;
    static constexpr int kTextLeft = 8;
    static constexpr int kTextTop = 3;
    static constexpr int kStripHeight = 3;

    CXPTab(const QRect &geometry, QWidget *parent, int controlId);

    int controlId() const { return controlId_; }

    // Appends a tab and returns its index; the pictures are resource ids or kNoPicture.
    int addTab(const QString &text, int selectedPictureId, int pictureId);
    // 1 when selected, 0 when `index` is out of range; notifies no one.
    int select(int index);

    int selectedIndex() const { return selected_; }
    const std::vector<CXPTabItem> &items() const { return items_; }
    const QFont &normalFont() const { return normalFont_; }
    const QFont &boldFont() const { return boldFont_; }
    // The button face each component multiplied by 8/7, capped at 255.
    const QColor &background() const { return background_; }

signals:
    void notify(const korvo::viewer::XPNotification &notification);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void layOutTabs();

    int controlId_;
    std::vector<CXPTabItem> items_;
    int selected_ = -1;
    QFont normalFont_;
    QFont boldFont_;
    QColor buttonFace_;
    QColor background_;
};

}  // namespace korvo::viewer
