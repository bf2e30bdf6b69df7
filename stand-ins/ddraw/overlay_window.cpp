#include "overlay_window.h"

namespace ddraw {

OverlayWindow::~OverlayWindow() {
    if (!window_) return;
    std::lock_guard guard(connection_.Lock());
    connection_.Checked([&] { connection_.X().XDestroyWindow(connection_.Handle(), window_); });
}

bool OverlayWindow::Show(const SourcePicture &picture, const RECT &from, const RECT &to) {
    const X11Api &x = connection_.X();
    ::Display *display = connection_.Handle();
    const uint32_t width = uint32_t(to.right - to.left), height = uint32_t(to.bottom - to.top);
    std::lock_guard guard(connection_.Lock());
    if (!window_) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixmap = None;  // nothing painted under the picture: no flicker
        if (!connection_.Checked([&] {
                window_ = x.XCreateWindow(display, connection_.Root(), to.left, to.top, width, height, 0,
                                          connection_.Depth(), InputOutput, connection_.ScreenVisual(),
                                          CWOverrideRedirect | CWBackPixmap, &attributes);
            })) {
            window_ = 0;
            return false;
        }
        place_ = to;
    }
    if (place_.left != to.left || place_.top != to.top || place_.right != to.right || place_.bottom != to.bottom) {
        x.XMoveResizeWindow(display, window_, to.left, to.top, width, height);
        place_ = to;
    }
    if (!mapped_) {
        x.XMapRaised(display, window_);
        mapped_ = true;
    }
    return connection_.Draw(window_, picture, from, {0, 0, int32_t(width), int32_t(height)});
}

void OverlayWindow::Hide() {
    std::lock_guard guard(connection_.Lock());
    if (!window_ || !mapped_) return;
    connection_.Checked([&] { connection_.X().XUnmapWindow(connection_.Handle(), window_); });
    mapped_ = false;
}

}  // namespace ddraw
