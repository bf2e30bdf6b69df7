// Keeps the side bar's sections laid out after every change, paints them through the
// off-screen surface and turns mouse moves and clicks into hover colours, cursors and
// notifications.
#include "controls/xp_sidebar.h"

#include "controls/drawing_resources.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

namespace korvo::viewer {

CXPSideBar::CXPSideBar(const QRect &geometry, QWidget *parent, int controlId)
    : QWidget(parent), controlId_(controlId), surface_(kSurfaceWidth, kSurfaceHeight, QImage::Format_RGB32) {
    setWindowTitle(QStringLiteral("XPSidebar Window"));
    setCursor(Qt::ArrowCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(geometry);
    show();
}

bool CXPSideBar::addSection(int number, const QString &title, int pictureId) {
    if (sectionsByNumber_.count(number) != 0) return false;
    sections_.push_back(std::make_unique<CXPCtlListbox>(number, title, pictureId));
    sectionsByNumber_[number] = sections_.back().get();
    layOutSections();
    return true;
}

int CXPSideBar::addItem(int section, int pictureId, const QString &text) {
    const auto found = sectionsByNumber_.find(section);
    if (found == sectionsByNumber_.end()) return 0;
    found->second->addItem(pictureId, text);
    layOutSections();
    return 1;
}

void CXPSideBar::clearSection(int section) {
    const auto found = sectionsByNumber_.find(section);
    if (found == sectionsByNumber_.end()) return;
    found->second->clearItems();
    layOutSections();
}

void CXPSideBar::setItemText(int section, int item, const QString &text) {
    const auto found = sectionsByNumber_.find(section);
    if (found == sectionsByNumber_.end() || !found->second->setItemText(item, text)) return;
    layOutSections();
}

const CXPCtlListbox *CXPSideBar::section(int number) const {
    const auto found = sectionsByNumber_.find(number);
    return found == sectionsByNumber_.end() ? nullptr : found->second;
}

void CXPSideBar::layOutSections() {
    int top = kFirstSectionTop;
    for (const auto &section : sections_) top = section->layOut(kSectionLeft, top, kSectionRight);
    update();
}

void CXPSideBar::paintEvent(QPaintEvent *) {
    const int surfaceRows = std::min(height(), kSurfaceHeight);
    {
        QPainter surfacePainter(&surface_);
        background_.setRect(QRect(0, 0, kSurfaceWidth, surfaceRows));
        background_.draw(surfacePainter);
        for (const auto &section : sections_) section->draw(surfacePainter);
    }
    QPainter painter(this);
    painter.fillRect(rect(), kSidebarGradientBottom);
    painter.drawImage(QPoint(0, 0), surface_, QRect(0, 0, kSurfaceWidth, surfaceRows));
}

void CXPSideBar::followMouse(QPoint position) {
    bool changed = false;
    bool overActive = false;
    for (const auto &section : sections_) {
        const HoverResult result = section->mouseMoved(position);
        changed = changed || result.changed;
        overActive = overActive || result.overActive;
    }
    setCursor(overActive ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (changed) update();
}

void CXPSideBar::mouseMoveEvent(QMouseEvent *event) { followMouse(event->position().toPoint()); }

// The mouse leaving the column takes every hover colour with it, so no title or item stays lit.
void CXPSideBar::leaveEvent(QEvent *) { followMouse(QPoint(-1, -1)); }

void CXPSideBar::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint position = event->position().toPoint();
    for (const auto &section : sections_) {
        const int item = section->itemAt(position);
        if (item < 0) continue;
        emit notify({this, controlId_, section->number(), NM_SIDEBARCLICK, item});
        return;
    }
}

// The second press of a double click is not a click: an item is chosen once however fast the
// user clicks it.
void CXPSideBar::mouseDoubleClickEvent(QMouseEvent *) {}

}  // namespace korvo::viewer
