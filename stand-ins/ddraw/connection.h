// The display libddraw draws on: one connection per process to the X server that $DISPLAY
// names, opened on first use and kept. Every call on it is made under its lock, so the
// connection needs no thread support of Xlib's own (which would have to be switched on before
// the application's first X call, which is not ours to order).
#pragma once

#include "pixels.h"
#include "x11_api.h"
#include "x_image.h"

#include <memory>
#include <mutex>

namespace ddraw {

class Connection {
public:
    // Null when there is no display: $DISPLAY unset or empty, libX11 missing, the server not
    // answering, or a screen that is not true colour of 16, 24 or 32 bits per pixel.
    static Connection *Get();

    std::mutex &Lock() { return lock_; }

    // The following are called with Lock() held.
    const X11Api &X() const { return x_; }
    ::Display *Handle() const { return display_; }
    Window Root() const { return root_; }
    Visual *ScreenVisual() const { return visual_; }
    int Depth() const { return depth_; }
    PixelLayout ScreenLayout() const { return layout_; }
    bool MostSignificantFirst() const { return mostSignificantFirst_; }
    uint32_t ScreenWidth() const { return width_; }
    uint32_t ScreenHeight() const { return height_; }
    // Whether images may try shared memory (the server has the extension).
    bool OffersShm() const { return offersShm_; }
    // Whether windows may take a shape of their own (the server has the extension).
    bool OffersShape() const { return offersShape_; }
    // A graphics context for puts, without clipping of its own.
    GC PutContext() const { return gc_; }

    // Runs `call` and waits until the server has done it: false when the server answered
    // with an error (which then neither ends the process nor reaches the application).
    template <typename Call>
    bool Checked(Call call) {
        BeginErrors();
        call();
        return EndErrors();
    }

    // The size of `window`; false when it is not a window of this display.
    bool WindowSize(Window window, uint32_t *width, uint32_t *height);
    // Draws `from` of `source` scaled into `to` of `drawable`, through an image kept for it.
    bool Draw(Drawable drawable, const SourcePicture &source, const RECT &from, const RECT &to);

private:
    static Connection *Open();
    Connection(const X11Api &x, ::Display *display);
    bool ReadScreenFormat();
    void BeginErrors();
    bool EndErrors();

    std::mutex lock_;
    const X11Api &x_;
    ::Display *display_;
    Window root_ = 0;
    Visual *visual_ = nullptr;
    int depth_ = 0;
    PixelLayout layout_;
    bool mostSignificantFirst_ = false;
    uint32_t width_ = 0, height_ = 0;
    bool offersShm_ = false;
    bool offersShape_ = false;
    GC gc_ = nullptr;
    std::unique_ptr<XImageBuffer> scratch_;  // what Draw converts into, grown as needed
};

}  // namespace ddraw
