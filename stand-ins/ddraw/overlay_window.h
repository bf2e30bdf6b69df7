// Where an overlay shows on a display: a borderless window of libddraw's own at the overlay's
// place on the screen, above the others and left alone by the window manager, showing the
// overlay scaled to its size. Made on the first show, destroyed with the overlay.
#pragma once

#include "connection.h"

namespace ddraw {

class OverlayWindow {
public:
    explicit OverlayWindow(Connection &connection) : connection_(connection) {}
    OverlayWindow(const OverlayWindow &) = delete;
    OverlayWindow &operator=(const OverlayWindow &) = delete;
    ~OverlayWindow();

    // Places the window over `to` (screen pixels), shows it and draws `from` of `picture` in it.
    bool Show(const SourcePicture &picture, const RECT &from, const RECT &to);
    void Hide();

private:
    Connection &connection_;
    Window window_ = 0;
    RECT place_{};
    bool mapped_ = false;
};

}  // namespace ddraw
