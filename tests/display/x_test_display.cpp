/*
 * Wraps an Xlib connection for tests. The constructor opens the default display, and the other
 * methods use that connection without checking it, so callers must check Usable first. Calls that
 * change windows end with XSync, so the server has applied them before a test looks at the screen.
 * Snapshot reads pixels with XGetImage and converts each one into 8-bit RGB using the image's own
 * channel masks. It returns a function that looks pixels up in a shared copy.
 */
#include "x_test_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

namespace korvo::test {
namespace {

// Extracts one channel by masking and shifting, then scales it to 8 bits: wider channels drop
// their low bits, and narrower ones are stretched to the full range. For example, a 5-bit value of
// 31 gives 31 × 255 / 31 = 255, and a 10-bit value of 1023 gives 1023 >> 2 = 255. An empty mask
// gives 0.
uint8_t Channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
    const int bits = std::popcount(mask);
    return bits >= 8 ? uint8_t(value >> (bits - 8)) : uint8_t(value * 255 / ((1ul << bits) - 1));
}

}  // namespace

XTestDisplay::XTestDisplay() : display_(XOpenDisplay(nullptr)) {}

XTestDisplay::~XTestDisplay() {
    if (display_) XCloseDisplay(display_);
}

Window XTestDisplay::Root() const { return DefaultRootWindow(display_); }

Window XTestDisplay::CreateWindow(int x, int y, int width, int height, uint32_t background) {
    Window window = XCreateSimpleWindow(display_, Root(), x, y, unsigned(width), unsigned(height), 0, 0, background);
    XMapWindow(display_, window);
    XSync(display_, False);
    return window;
}

void XTestDisplay::DestroyWindow(Window window) {
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

void XTestDisplay::Clear(Window window) {
    XClearWindow(display_, window);
    XSync(display_, False);
}

Window XTestDisplay::FindWindow(const char *name) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // XQueryTree lists only the root's direct children, so windows nested deeper are not found.
    // The first child in the list with exactly that name wins.
    if (!XQueryTree(display_, Root(), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char *title = nullptr;
        // XFetchName can succeed with no name set, so the title is checked as well. Each fetched
        // title is freed before moving on.
        if (XFetchName(display_, children[i], &title) && title) {
            if (std::string(title) == name) found = children[i];
            XFree(title);
        }
    }
    if (children) XFree(children);
    return found;
}

std::pair<int, int> XTestDisplay::Size(Window window) {
    // XWindowAttributes gives the inside size of the window, without its border.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    return {attributes.width, attributes.height};
}

ColourAt XTestDisplay::Snapshot(Window window, int x, int y, int width, int height) {
    XImage *image = XGetImage(display_, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    // The pixel vector is shared with the returned function, so it outlives this call and copies
    // of the function stay cheap. If XGetImage fails, the vector keeps its initial values.
    auto pixels = std::make_shared<std::vector<pattern::Rgb>>(size_t(width) * height);
    if (image) {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row);
                (*pixels)[size_t(row) * width + column] = {Channel(pixel, image->red_mask),
                                                           Channel(pixel, image->green_mask),
                                                           Channel(pixel, image->blue_mask)};
            }
        XDestroyImage(image);
    }
    // The function takes window coordinates, not snapshot coordinates. A point outside the
    // captured rectangle gives black, and a point inside is offset by (x, y); for example, with x
    // = 10, the point (10, 0) reads the first stored pixel.
    return [=](int px, int py) {
        if (px < x || py < y || px >= x + width || py >= y + height) return pattern::Rgb{0, 0, 0};
        return (*pixels)[size_t(py - y) * width + (px - x)];
    };
}

}  // namespace korvo::test
