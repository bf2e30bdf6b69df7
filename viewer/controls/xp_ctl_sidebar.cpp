// Paints the background over the rectangle the side bar gives it (its visible height).
#include "controls/xp_ctl_sidebar.h"

#include "controls/drawing_resources.h"

#include <QLinearGradient>
#include <QPainter>

namespace korvo::viewer {

void CXPCtlSidebar::draw(QPainter &painter) const {
    const QRect area = rect();
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0.0, kSidebarGradientTop);
    gradient.setColorAt(1.0, kSidebarGradientBottom);
    painter.fillRect(area, gradient);
    painter.setPen(Qt::white);
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());
}

}  // namespace korvo::viewer
