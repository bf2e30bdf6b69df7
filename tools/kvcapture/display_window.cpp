/*
 * Gives kvcapture an X window without linking to libX11: the library is opened at run time and its
 * calls are looked up into one static Client, which each DisplayWindow keeps a reference to. Open
 * checks $DISPLAY, loads the client, opens the display and makes a mapped, black, titled window;
 * the destructor destroys that window, then closes the connection.
 */
#include "display_window.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace kvcapture {

// The few calls of libX11 a window needs.
struct DisplayWindow::Client {
    decltype(&XOpenDisplay) openDisplay;
    decltype(&XCloseDisplay) closeDisplay;
    decltype(&XDefaultScreen) defaultScreen;
    decltype(&XRootWindow) rootWindow;
    decltype(&XBlackPixel) blackPixel;
    decltype(&XCreateSimpleWindow) createSimpleWindow;
    decltype(&XStoreName) storeName;
    decltype(&XMapWindow) mapWindow;
    decltype(&XDestroyWindow) destroyWindow;
    decltype(&XSync) sync;
};

namespace {

template <typename Function>
bool Find(void *library, const char *name, Function &function) {
    // dlsym yields a plain pointer, cast here to the exact function type each member takes from
    // its Xlib prototype.
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const DisplayWindow::Client *LoadClient() {
    // RTLD_NOW resolves every symbol at load, so a broken library fails here rather than mid-call.
    void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return nullptr;
    // Static, so the Client a DisplayWindow refers to outlives every window.
    static DisplayWindow::Client client{};
    if (!Find(x11, "XOpenDisplay", client.openDisplay) || !Find(x11, "XCloseDisplay", client.closeDisplay) ||
        !Find(x11, "XDefaultScreen", client.defaultScreen) || !Find(x11, "XRootWindow", client.rootWindow) ||
        !Find(x11, "XBlackPixel", client.blackPixel) || !Find(x11, "XCreateSimpleWindow", client.createSimpleWindow) ||
        !Find(x11, "XStoreName", client.storeName) || !Find(x11, "XMapWindow", client.mapWindow) ||
        !Find(x11, "XDestroyWindow", client.destroyWindow) || !Find(x11, "XSync", client.sync))
        return nullptr;
    return &client;
}

}  // namespace

std::unique_ptr<DisplayWindow> DisplayWindow::Open(int width, int height) {
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name) {
        std::fprintf(stderr, "kvcapture: --display needs an X display, and $DISPLAY is not set\n");
        return nullptr;
    }
    // Loaded on the first Open only; a failed load stays null and each later Open reports it
    // again.
    static const Client *client = LoadClient();
    if (!client) {
        std::fprintf(stderr, "kvcapture: --display needs the X client library (libX11.so.6), which is not installed\n");
        return nullptr;
    }
    Display *display = client->openDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "kvcapture: cannot open the X display '%s'\n", name);
        return nullptr;
    }
    const int screen = client->defaultScreen(display);
    const Window window = client->createSimpleWindow(
        display, client->rootWindow(display, screen), 0, 0, unsigned(width), unsigned(height), 0,
        client->blackPixel(display, screen), client->blackPixel(display, screen));
    client->storeName(display, window, "kvcapture");
    client->mapWindow(display, window);
    // Waits for the server to handle the create, name and map requests before the window is handed
    // on.
    client->sync(display, False);
    return std::unique_ptr<DisplayWindow>(new DisplayWindow(*client, display, window));
}

DisplayWindow::~DisplayWindow() {
    auto *display = static_cast<Display *>(display_);
    client_.destroyWindow(display, Window(window_));
    client_.closeDisplay(display);
}

}  // namespace kvcapture
