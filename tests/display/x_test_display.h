// The test's own connection to the X server the tests run under (Xvfb): windows to paint
// into, and what the screen or a window shows, read back.
#pragma once

#include "bars.h"

#include <utility>

struct _XDisplay;

namespace korvo::test {

// An X11 window id (Xlib's headers stay out of the tests: their macros clash with gtest's).
using Window = unsigned long;

class XTestDisplay {
public:
    // Opens $DISPLAY; Usable() is false when that fails.
    XTestDisplay();
    XTestDisplay(const XTestDisplay &) = delete;
    XTestDisplay &operator=(const XTestDisplay &) = delete;
    ~XTestDisplay();

    bool Usable() const { return display_ != nullptr; }
    Window Root() const;

    // A mapped window of the root, filled with `background` (0xRRGGBB).
    Window CreateWindow(int x, int y, int width, int height, uint32_t background);
    void DestroyWindow(Window window);
    // Paints the whole window with its background again.
    void Clear(Window window);
    // A window of the root's named `name`, or 0.
    Window FindWindow(const char *name);
    // The window's width and height.
    std::pair<int, int> Size(Window window);

    // What (x, y, width, height) of `window` shows now, in that window's coordinates; for
    // the root window, with every window over it.
    ColourAt Snapshot(Window window, int x, int y, int width, int height);

private:
    _XDisplay *display_;
};

}  // namespace korvo::test
