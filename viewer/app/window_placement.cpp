// The placement is Qt's own geometry record, which also keeps a maximised window maximised
// and moves a window whose screen went away back onto one that is there.
#include "app/window_placement.h"

#include <QSettings>
#include <QWidget>

namespace korvo::viewer {
namespace {

constexpr const char *kOrganisation = "Korvo";
constexpr const char *kApplication = "Korvoscope";
constexpr const char *kGeometryKey = "mainWindow/geometry";

}  // namespace

void restoreWindowPlacement(QWidget &window, QSize firstSize) {
    QSettings settings(kOrganisation, kApplication);
    if (!window.restoreGeometry(settings.value(kGeometryKey).toByteArray())) window.resize(firstSize);
}

void saveWindowPlacement(const QWidget &window) {
    QSettings settings(kOrganisation, kApplication);
    settings.setValue(kGeometryKey, window.saveGeometry());
}

}  // namespace korvo::viewer
