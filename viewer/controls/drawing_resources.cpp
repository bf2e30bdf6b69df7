// Makes the panel fonts: the point size becomes a pixel height at the screen's resolution, the
// way the controls have always sized their text, so layouts measured in pixels hold.
#include "controls/drawing_resources.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>

namespace korvo::viewer {

QFont panelFont(const char *face, int weight) {
    constexpr double kPoints = 8.0;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dotsPerInch = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
    QFont font(QString::fromLatin1(face));
    font.setStyleHint(QFont::SansSerif, QFont::NoAntialias);
    font.setPixelSize(static_cast<int>(std::lround(kPoints * dotsPerInch / 72.0)));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

const SidebarFonts &sidebarFonts() {
    static const SidebarFonts fonts{panelFont("Tahoma", 700), panelFont("Tahoma", 400)};
    return fonts;
}

}  // namespace korvo::viewer
