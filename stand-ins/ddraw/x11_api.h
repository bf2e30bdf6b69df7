// The X11 client library and its shared-memory extension, loaded at run time so that nothing
// that loads libddraw.so needs them installed: without them there is no display, and the
// surfaces are plain memory.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace ddraw {

struct X11Api {
    decltype(&::XOpenDisplay) XOpenDisplay;
    decltype(&::XCloseDisplay) XCloseDisplay;
    decltype(&::XDefaultScreen) XDefaultScreen;
    decltype(&::XRootWindow) XRootWindow;
    decltype(&::XDefaultVisual) XDefaultVisual;
    decltype(&::XDefaultDepth) XDefaultDepth;
    decltype(&::XDisplayWidth) XDisplayWidth;
    decltype(&::XDisplayHeight) XDisplayHeight;
    decltype(&::XCreateImage) XCreateImage;
    decltype(&::XPutImage) XPutImage;
    decltype(&::XGetSubImage) XGetSubImage;
    decltype(&::XCreateWindow) XCreateWindow;
    decltype(&::XDestroyWindow) XDestroyWindow;
    decltype(&::XMapRaised) XMapRaised;
    decltype(&::XUnmapWindow) XUnmapWindow;
    decltype(&::XMoveResizeWindow) XMoveResizeWindow;
    decltype(&::XCreateGC) XCreateGC;
    decltype(&::XFreeGC) XFreeGC;
    decltype(&::XGetWindowAttributes) XGetWindowAttributes;
    decltype(&::XSync) XSync;
    decltype(&::XSetErrorHandler) XSetErrorHandler;
    // The shared-memory extension (libXext); all null when it is not installed.
    decltype(&::XShmQueryExtension) XShmQueryExtension;
    decltype(&::XShmCreateImage) XShmCreateImage;
    decltype(&::XShmAttach) XShmAttach;
    decltype(&::XShmDetach) XShmDetach;
    decltype(&::XShmPutImage) XShmPutImage;
    decltype(&::XShmGetImage) XShmGetImage;

    bool HasShm() const { return XShmQueryExtension != nullptr; }
};

// Loaded once per process and kept; null when libX11 is not installed.
const X11Api *LoadX11();

}  // namespace ddraw
