// The drawing resources the side bar shares across the process (its two fonts and its colours)
// and the font rule both controls follow. Fonts are made at the screen's vertical resolution so
// 8 points is the same size a 96-dpi panel would show, and without antialiasing so the text is
// drawn in exactly the colours below.
#pragma once

#include <QColor>
#include <QFont>

namespace korvo::viewer {

// Colours of the flat blue panel style.
inline const QColor kSidebarGradientTop{123, 162, 231};
inline const QColor kSidebarGradientBottom{99, 117, 214};
inline const QColor kSectionBody{214, 223, 247};
inline const QColor kTitleGradientRight{199, 211, 247};
inline const QColor kText{33, 93, 198};
inline const QColor kHoveredText{66, 142, 255};

// An 8-point font of `face` and `weight` (400 normal, 700 bold). When the face is not installed
// the font matcher substitutes a sans face of the same pixel size.
QFont panelFont(const char *face, int weight);

// The side bar's fonts: "Tahoma" 8 points, bold and normal; made once, on first use.
struct SidebarFonts {
    QFont bold;
    QFont normal;
};
const SidebarFonts &sidebarFonts();

}  // namespace korvo::viewer
