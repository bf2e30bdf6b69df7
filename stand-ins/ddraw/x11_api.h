// The X11 client library and its shared-memory and shape extensions, loaded at run time so
// that nothing that loads libddraw.so needs them installed: without libX11 there is no
// display, and the surfaces are plain memory.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>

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
    decltype(&::XGetImage) XGetImage;
    decltype(&::XCreateBitmapFromData) XCreateBitmapFromData;
    decltype(&::XFreePixmap) XFreePixmap;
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

    // The shape extension (libXext); null when it is not installed.
    decltype(&::XShapeQueryExtension) XShapeQueryExtension;
    decltype(&::XShapeCombineMask) XShapeCombineMask;

    bool HasShm() const { return XShmQueryExtension != nullptr; }
    bool HasShape() const { return XShapeQueryExtension != nullptr; }
};

// Loaded once per process and kept; null when libX11 is not installed.
const X11Api *LoadX11();

}  // namespace ddraw
