// The display object's interface as the view and the multi-buffer window use it: it takes
// frames on the library's thread, keeps the newest and draws it into one drawing target on the
// GUI thread; it saves the frame it holds. CVidBltDib is the one implementation.
#pragma once

#include "live/dest_callback.h"

#include <filesystem>

class QObject;
class QRect;
class QWidget;

namespace korvo::viewer {

// The save kinds, in the File menu's order.
enum SaveKind { kSaveBitmap = 0, kSave8BitBitmap = 1, kSaveJpeg = 2, kSaveTiff = 3 };
// The bit of formats() that says TIFF files can be written.
inline constexpr int kFormatTiff = 4;

class CVidBlt : public CDestCallback {
public:
    // The receiver is posted `message` (WM_VIDEOSIZE, wParam width, lParam height) whenever a
    // frame's size differs from the last one posted.
    virtual void setNotification(QObject *receiver, int message) = 0;
    // The save kinds supported, as a bit set; 7 = all (bit 4 = TIFF).
    virtual int formats() const = 0;
    // Draws from now on into `window`: the `source` part of the frame (null: the whole frame)
    // into `destination` (null: the window's whole area). Window coordinates; GUI thread.
    virtual void setDrawingTarget(QWidget *window, const QRect *source, const QRect *destination) = 0;
    // Writes the held frame as `kind`; 0, or -1 on any failure. GUI thread.
    virtual int save(const std::filesystem::path &path, int kind) = 0;
    // Draws the held frame again into the current target; returns without waiting.
    virtual void redraw() = 0;
};

}  // namespace korvo::viewer
