// The main view's left column: titled sections of clickable items over a blue gradient. Every
// paint draws the whole column into a fixed off-screen surface 210 x 2048 pixels and copies the
// visible part, so the column never flickers and never scrolls; below 2048 pixels it shows
// only the gradient's end colour. A left click on an item tells the parent with
// NM_SIDEBARCLICK; nothing else the mouse does is reported.
#pragma once

#include "controls/notification.h"
#include "controls/xp_ctl_listbox.h"
#include "controls/xp_ctl_sidebar.h"

#include <map>
#include <memory>
#include <vector>

#include <QImage>
#include <QWidget>

namespace korvo::viewer {

class CXPSideBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSurfaceWidth = 210;
    static constexpr int kSurfaceHeight = 0x800;
    // Where the sections sit: between x 12 and 198, the first at y 18, each next one directly
    // below the previous one.
    static constexpr int kSectionLeft = 12;
    static constexpr int kSectionRight = 198;
    static constexpr int kFirstSectionTop = 18;

    CXPSideBar(const QRect &geometry, QWidget *parent, int controlId);

    int controlId() const { return controlId_; }

    // False when a section with this number exists already.
    bool addSection(int number, const QString &title, int pictureId);
    // 1 when added, 0 when the section does not exist.
    int addItem(int section, int pictureId, const QString &text);
    void clearSection(int section);
    void setItemText(int section, int item, const QString &text);

    // The section with this number, or null; for the view's layout checks and for tests.
    const CXPCtlListbox *section(int number) const;

signals:
    void notify(const korvo::viewer::XPNotification &notification);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void layOutSections();
    void followMouse(QPoint position);

    int controlId_;
    CXPCtlSidebar background_;
    std::vector<std::unique_ptr<CXPCtlListbox>> sections_;
    std::map<int, CXPCtlListbox *> sectionsByNumber_;
    QImage surface_;
};

}  // namespace korvo::viewer
