// Where an overlay shows on a display: a borderless window of libddraw's own at the overlay's
// place on the screen, above the others and left alone by the window manager, showing the
// overlay scaled to its size. With a destination colour key, and a server that shapes windows,
// the window is cut to where the screen showed the key colour when the overlay was put in
// place: it shows through there only, as a keyed overlay does. Made on the first show,
// destroyed with the overlay.
#pragma once

#include "connection.h"

#include <optional>

namespace ddraw {

class OverlayWindow {
public:
    explicit OverlayWindow(Connection &connection) : connection_(connection) {}
    OverlayWindow(const OverlayWindow &) = delete;
    OverlayWindow &operator=(const OverlayWindow &) = delete;
    ~OverlayWindow();

    // Places the window over `to` (screen pixels), shows it and draws `from` of `picture` in
    // it; `key` (0xRRGGBB) keys it against the screen.
    bool Show(const SourcePicture &picture, const RECT &from, const RECT &to, std::optional<uint32_t> key);
    void Hide();

private:
    // Gives the window the part of `to` where the screen has `key`, or all of it.
    void Shape(const RECT &to, std::optional<uint32_t> key);

    Connection &connection_;
    Window window_ = 0;
    RECT place_{};
    std::optional<uint32_t> shapedFor_;  // the key the window's shape was taken for
    bool mapped_ = false;
};

}  // namespace ddraw
