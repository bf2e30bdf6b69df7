/*
 * Shows a picture in an override-redirect window of its own placed over the screen. Show creates
 * the window on first use, and afterwards moves and reshapes it only when its place or colour key
 * changed. It then maps it if hidden and draws the picture at the window's origin. With a key,
 * Shape reads the screen under the window and lets the window show only where the screen has the
 * key colour. X calls are made under the connection's lock.
 */
#include "overlay_window.h"

#include <algorithm>
#include <vector>

namespace ddraw {
namespace {

bool SamePlace(const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

OverlayWindow::~OverlayWindow() {
    if (!window_) return;
    std::lock_guard guard(connection_.Lock());
    connection_.Checked([&] { connection_.X().XDestroyWindow(connection_.Handle(), window_); });
}

bool OverlayWindow::Show(const SourcePicture &picture, const RECT &from, const RECT &to, std::optional<uint32_t> key) {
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
            // Cleared on failure so the next Show tries to create the window again.
            window_ = 0;
            return false;
        }
        place_ = to;
        // Shaped before its first map, so the screen read for the key does not include this
        // window.
        Shape(to, key);
    } else if (!SamePlace(place_, to) || shapedFor_ != key) {
        // Out of the way while the screen under it is read for the key.
        if (mapped_) x.XUnmapWindow(display, window_);
        mapped_ = false;
        x.XMoveResizeWindow(display, window_, to.left, to.top, width, height);
        place_ = to;
        Shape(to, key);
    }
    if (!mapped_) {
        x.XMapRaised(display, window_);
        mapped_ = true;
    }
    // Drawn in window coordinates, so the target rectangle starts at 0,0.
    return connection_.Draw(window_, picture, from, {0, 0, int32_t(width), int32_t(height)});
}

void OverlayWindow::Shape(const RECT &to, std::optional<uint32_t> key) {
    const X11Api &x = connection_.X();
    ::Display *display = connection_.Handle();
    // Recorded even when the server cannot shape windows, so Show does not move and resize on
    // every call with the same key.
    shapedFor_ = key;
    if (!connection_.OffersShape()) return;
    if (!key) {
        // A None mask removes any earlier shape, leaving the whole rectangle visible.
        connection_.Checked([&] { x.XShapeCombineMask(display, window_, ShapeBounding, 0, 0, None, ShapeSet); });
        return;
    }
    // What the screen shows under the window now, clipped to the screen: off it nothing shows.
    const int32_t width = to.right - to.left, height = to.bottom - to.top;
    // Example: to = {-10, 0, 90, 50} on a 1920-pixel-wide screen reads columns 0 to 89, and screen
    // column 0 becomes window bit 10.
    const int32_t left = std::max(to.left, 0), top = std::max(to.top, 0);
    const int32_t right = std::min(to.right, int32_t(connection_.ScreenWidth()));
    const int32_t bottom = std::min(to.bottom, int32_t(connection_.ScreenHeight()));
    // Bitmap rows are whole bytes: a width of 100 takes 13 bytes per row.
    const size_t stride = (size_t(width) + 7) / 8;
    std::vector<char> bits(stride * size_t(height), 0);  // X bitmap order: least significant bit first
    if (left < right && top < bottom) {
        XImage *screen = nullptr;
        connection_.Checked([&] {
            screen = x.XGetImage(display, connection_.Root(), left, top, unsigned(right - left), unsigned(bottom - top),
                                 AllPlanes, ZPixmap);
        });
        if (screen) {
            const PixelLayout layout = connection_.ScreenLayout();
            // Only colour bits are compared, so padding bits of a screen pixel cannot spoil a
            // match.
            const unsigned long mask = layout.redMask | layout.greenMask | layout.blueMask;
            const unsigned long wanted = PixelOf(layout, *key) & mask;
            for (int32_t y = top; y < bottom; ++y)
                for (int32_t column = left; column < right; ++column)
                    if ((screen->f.get_pixel(screen, column - left, y - top) & mask) == wanted) {
                        const size_t bit = size_t(column - to.left);
                        // A set bit keeps that window pixel; pixels off the screen or not showing
                        // the key stay 0 and are cut out.
                        bits[size_t(y - to.top) * stride + bit / 8] |= char(1 << (bit % 8));
                    }
            screen->f.destroy_image(screen);
        }
    }
    const Pixmap shape = x.XCreateBitmapFromData(display, window_, bits.data(), unsigned(width), unsigned(height));
    connection_.Checked([&] { x.XShapeCombineMask(display, window_, ShapeBounding, 0, 0, shape, ShapeSet); });
    x.XFreePixmap(display, shape);
}

void OverlayWindow::Hide() {
    std::lock_guard guard(connection_.Lock());
    // Nothing is sent when there is no window or it is already hidden.
    if (!window_ || !mapped_) return;
    connection_.Checked([&] { connection_.X().XUnmapWindow(connection_.Handle(), window_); });
    mapped_ = false;
}

}  // namespace ddraw
