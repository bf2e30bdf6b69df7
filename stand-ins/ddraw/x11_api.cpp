/*
 * Loads Xlib at run time, and the shared-memory and shape extensions from libXext, collecting
 * their functions in one X11Api table. LoadX11 runs the load once and gives every caller the same
 * table. It gives null when libX11 or any of its listed functions is missing. An extension group's
 * functions stay null when libXext or any function of that group is absent.
 */
#include "x11_api.h"

#include <dlfcn.h>

namespace ddraw {
namespace {

template <typename Function>
bool Find(void *library, const char *name, Function &function) {
    // dlsym's result is cast to the member's function pointer type; the result is false when the
    // name is not found.
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const X11Api *Load() {
    // RTLD_NOW resolves everything at load, and RTLD_LOCAL keeps the library's symbols out of the
    // global namespace.
    void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return nullptr;
    static X11Api api{};
    bool complete = Find(x11, "XOpenDisplay", api.XOpenDisplay) && Find(x11, "XCloseDisplay", api.XCloseDisplay) &&
                    Find(x11, "XDefaultScreen", api.XDefaultScreen) && Find(x11, "XRootWindow", api.XRootWindow) &&
                    Find(x11, "XDefaultVisual", api.XDefaultVisual) && Find(x11, "XDefaultDepth", api.XDefaultDepth) &&
                    Find(x11, "XDisplayWidth", api.XDisplayWidth) && Find(x11, "XDisplayHeight", api.XDisplayHeight) &&
                    Find(x11, "XCreateImage", api.XCreateImage) && Find(x11, "XPutImage", api.XPutImage) &&
                    Find(x11, "XGetSubImage", api.XGetSubImage) && Find(x11, "XGetImage", api.XGetImage) &&
                    Find(x11, "XCreateBitmapFromData", api.XCreateBitmapFromData) &&
                    Find(x11, "XFreePixmap", api.XFreePixmap) && Find(x11, "XCreateWindow", api.XCreateWindow) &&
                    Find(x11, "XDestroyWindow", api.XDestroyWindow) && Find(x11, "XMapRaised", api.XMapRaised) &&
                    Find(x11, "XUnmapWindow", api.XUnmapWindow) &&
                    Find(x11, "XMoveResizeWindow", api.XMoveResizeWindow) && Find(x11, "XCreateGC", api.XCreateGC) &&
                    Find(x11, "XFreeGC", api.XFreeGC) && Find(x11, "XGetWindowAttributes", api.XGetWindowAttributes) &&
                    Find(x11, "XSync", api.XSync) && Find(x11, "XSetErrorHandler", api.XSetErrorHandler);
    // If any core function is missing, the whole table is unusable and null is returned.
    if (!complete) return nullptr;
    // Without the extensions every image travels through the connection instead, and an
    // overlay's colour key is not honoured.
    if (void *xext = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL)) {
        // Each group is looked up into a scratch table and copied only when all of it was found,
        // so the table never holds part of a group.
        X11Api shm{};
        if (Find(xext, "XShmQueryExtension", shm.XShmQueryExtension) &&
            Find(xext, "XShmCreateImage", shm.XShmCreateImage) && Find(xext, "XShmAttach", shm.XShmAttach) &&
            Find(xext, "XShmDetach", shm.XShmDetach) && Find(xext, "XShmPutImage", shm.XShmPutImage) &&
            Find(xext, "XShmGetImage", shm.XShmGetImage)) {
            api.XShmQueryExtension = shm.XShmQueryExtension;
            api.XShmCreateImage = shm.XShmCreateImage;
            api.XShmAttach = shm.XShmAttach;
            api.XShmDetach = shm.XShmDetach;
            api.XShmPutImage = shm.XShmPutImage;
            api.XShmGetImage = shm.XShmGetImage;
        }
        X11Api shape{};
        if (Find(xext, "XShapeQueryExtension", shape.XShapeQueryExtension) &&
            Find(xext, "XShapeCombineMask", shape.XShapeCombineMask)) {
            api.XShapeQueryExtension = shape.XShapeQueryExtension;
            api.XShapeCombineMask = shape.XShapeCombineMask;
        }
    }
    return &api;
}

}  // namespace

const X11Api *LoadX11() {
    // Initialised once, safely across threads. A failed load is remembered, and later calls also
    // get null without trying again.
    static const X11Api *api = Load();
    return api;
}

}  // namespace ddraw
