// A window of kvcapture's own on the X display that $DISPLAY names, for frames to be painted
// into. The X client library is loaded at run time, so that kvcapture runs where there is
// none; only a command that shows frames needs it.
#pragma once

#include <korvo/korvo.h>

#include <memory>

namespace kvcapture {

class DisplayWindow {
public:
    // A mapped window titled "kvcapture" of `width` × `height`; null, saying why on standard
    // error, when there is no display to put it on.
    static std::unique_ptr<DisplayWindow> Open(int width, int height);
    DisplayWindow(const DisplayWindow &) = delete;
    DisplayWindow &operator=(const DisplayWindow &) = delete;
    ~DisplayWindow();

    // The window as the library takes it.
    KvWindow Id() const { return window_; }

    // The calls of the X client library it makes.
    struct Client;

private:
    DisplayWindow(const Client &client, void *display, KvWindow window)
        : client_(client), display_(display), window_(window) {}

    const Client &client_;
    void *display_;
    KvWindow window_;
};

}  // namespace kvcapture
