// The viewer's small pictures, known by their resource ids: the section header arrows, the
// device and input item pictures and the details picture. We draw them ourselves, once each,
// so the viewer carries no image files.
#pragma once

#include <QImage>

namespace korvo::viewer {

// Section header arrows, for the title at rest and under the mouse. Sections never collapse,
// so the collapsed-section arrows that would complete the set are never drawn.
inline constexpr int IDB_ARROW = 131;
inline constexpr int IDB_ARROW_HOVERED = 132;
inline constexpr int IDB_DEVICE = 135;   // item picture of a detected device
inline constexpr int IDB_DETAILS = 136;  // section picture of "Details"
inline constexpr int IDB_INPUT = 138;    // item picture of a device input

inline constexpr int kNoPicture = -1;

// The picture for `id`; a null image for kNoPicture or an id the viewer has no picture for.
const QImage &viewerPicture(int id);

}  // namespace korvo::viewer
