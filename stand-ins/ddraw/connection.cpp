/*
 * Holds the process's single X display connection, what its screen looks like, and a count of the
 * server's errors on it. The constructor records the display and installs CountError.
 * ReadScreenFormat then reads the visual, pixel size, byte order, extensions and a graphics
 * context, and any failure there closes the display again. Checked brackets one call between two
 * syncs so the errors counted belong to it alone. Draw stretches a picture into a scratch image
 * that only grows and puts it on a drawable.
 */
#include "connection.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace ddraw {
namespace {

// Errors the server sends about requests on our connection are counted here instead of
// ending the process; errors on any other connection go to the handler that was there before.
std::atomic<::Display *> ourDisplay{nullptr};
std::atomic<unsigned> ourErrors{0};
XErrorHandler previousHandler = nullptr;

// Returning 0 for our display keeps Xlib's default handler, which ends the process, from running;
// EndErrors reads the count.
int CountError(::Display *display, XErrorEvent *event) {
    if (display == ourDisplay.load()) {
        ourErrors.fetch_add(1);
        return 0;
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

}  // namespace

Connection *Connection::Open() {
    const char *name = std::getenv("DISPLAY");
    // An unset or empty DISPLAY means no display, without trying Xlib's own default.
    if (!name || !*name) return nullptr;
    const X11Api *x = LoadX11();
    if (!x) return nullptr;
    ::Display *display = x->XOpenDisplay(nullptr);
    if (!display) return nullptr;
    auto *connection = new Connection(*x, display);
    if (!connection->ReadScreenFormat()) {
        ourDisplay.store(nullptr);
        x->XCloseDisplay(display);
        delete connection;
        return nullptr;
    }
    return connection;
}

Connection *Connection::Get() {
    // Kept until the process ends: surfaces and windows of it may live as long.
    static Connection *connection = Open();
    return connection;
}

Connection::Connection(const X11Api &x, ::Display *display) : x_(x), display_(display) {
    ourDisplay.store(display);
    previousHandler = x.XSetErrorHandler(CountError);
}

bool Connection::ReadScreenFormat() {
    const int screen = x_.XDefaultScreen(display_);
    root_ = x_.XRootWindow(display_, screen);
    visual_ = x_.XDefaultVisual(display_, screen);
    depth_ = x_.XDefaultDepth(display_, screen);
    width_ = uint32_t(x_.XDisplayWidth(display_, screen));
    height_ = uint32_t(x_.XDisplayHeight(display_, screen));
    if (!visual_ || visual_->c_class != TrueColor) return false;
    // An image of one pixel tells how the server wants the screen's pixels in memory.
    XImage *probe = x_.XCreateImage(display_, visual_, unsigned(depth_), ZPixmap, 0, nullptr, 1, 1, 32, 0);
    if (!probe) return false;
    // The bits per pixel come from the image, not the depth: a depth of 24 may be stored in 24 or
    // 32 bits.
    const int bits = probe->bits_per_pixel;
    mostSignificantFirst_ = probe->byte_order == MSBFirst;
    probe->f.destroy_image(probe);
    if (bits != 16 && bits != 24 && bits != 32) return false;
    layout_ = {PixelLayout::Kind::kRgb, uint32_t(bits), uint32_t(visual_->red_mask), uint32_t(visual_->green_mask),
               uint32_t(visual_->blue_mask)};
    offersShm_ = x_.HasShm() && x_.XShmQueryExtension(display_);
    int shapeEvents = 0, shapeErrors = 0;
    offersShape_ = x_.HasShape() && x_.XShapeQueryExtension(display_, &shapeEvents, &shapeErrors);
    gc_ = x_.XCreateGC(display_, root_, 0, nullptr);
    return gc_ != nullptr;
}

void Connection::BeginErrors() {
    // Syncing first lets errors of earlier requests arrive and be counted before the count is
    // cleared, so they are not charged to the checked call.
    x_.XSync(display_, False);
    ourErrors.store(0);
}

bool Connection::EndErrors() {
    x_.XSync(display_, False);
    return ourErrors.exchange(0) == 0;
}

bool Connection::WindowSize(Window window, uint32_t *width, uint32_t *height) {
    XWindowAttributes attributes{};
    Status status = 0;
    // Window 0 is refused without a request; a server error (no such window) or a zero status both
    // answer false.
    if (!window || !Checked([&] { status = x_.XGetWindowAttributes(display_, window, &attributes); }) || !status)
        return false;
    *width = uint32_t(attributes.width);
    *height = uint32_t(attributes.height);
    return true;
}

bool Connection::Draw(Drawable drawable, const SourcePicture &source, const RECT &from, const RECT &to) {
    const int32_t width = to.right - to.left, height = to.bottom - to.top;
    if (width <= 0 || height <= 0) return false;
    // The scratch image only grows, each side to the larger of kept and needed: kept 640×480, a
    // draw of 800×300 makes it 800×480.
    if (!scratch_ || scratch_->Width() < uint32_t(width) || scratch_->Height() < uint32_t(height)) {
        const uint32_t keptWidth = scratch_ ? std::max(scratch_->Width(), uint32_t(width)) : uint32_t(width);
        const uint32_t keptHeight = scratch_ ? std::max(scratch_->Height(), uint32_t(height)) : uint32_t(height);
        // The old image goes before the new one is made, so both never exist at once; a failed
        // Create leaves scratch_ null and the next draw tries again.
        scratch_.reset();
        scratch_ = XImageBuffer::Create(*this, keptWidth, keptHeight);
        if (!scratch_) return false;
    }
    if (!StretchInto(source, from, scratch_->AsTarget(uint32_t(width), uint32_t(height)))) return false;
    // Put waits for the server: the scratch image is written again by the next draw.
    return scratch_->Put(drawable, gc_, to.left, to.top, uint32_t(width), uint32_t(height));
}

}  // namespace ddraw
