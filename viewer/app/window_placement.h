// The main window's size and position, remembered between runs in the user's own settings
// (QSettings, organisation "Korvo", application "Korvoscope"), never in the boards'
// configuration file: where a window sits is the user's business, not the boards'.
#pragma once

#include <QSize>

class QWidget;

namespace korvo::viewer {

// Places the window as it was when last saved; a first run gives it `firstSize`.
void restoreWindowPlacement(QWidget &window, QSize firstSize);
void saveWindowPlacement(const QWidget &window);

}  // namespace korvo::viewer
