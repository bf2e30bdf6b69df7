/*
 * Makes the image buffer an X server draws from and reads into. Create tries a shared-memory image
 * first when the connection offers it, and otherwise falls back to a plain image whose pixels
 * travel through the connection. The shared_ flag records which kind was made, and Put, Get and
 * the destructor use it to choose between the MIT-SHM calls and the ordinary Xlib ones. Server
 * calls that can raise X errors run inside connection.Checked, and its bool result is taken as
 * success. The segment record is a member of the buffer because the shared image keeps a pointer
 * to it.
 */
#include "x_image.h"

#include "connection.h"

#include <cstdlib>

namespace ddraw {
namespace {

// An image in shared memory, attached to the server; null when the server cannot attach it
// (a server on another machine, or shared memory refused).
XImage *SharedImage(Connection &connection, uint32_t width, uint32_t height, XShmSegmentInfo &segment) {
    const X11Api &x = connection.X();
    XImage *image = x.XShmCreateImage(connection.Handle(), connection.ScreenVisual(), unsigned(connection.Depth()),
                                      ZPixmap, nullptr, &segment, width, height);
    if (!image) return nullptr;
    // The segment is sized from the pitch XShmCreateImage chose, bytes_per_line × height; a
    // refused shmget leaves shmid negative.
    segment.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * height, IPC_CREAT | 0600);
    // shmat also reports failure as (void *)-1, so a refused shmget is mapped to that value and
    // one test below covers both failures.
    void *memory = segment.shmid < 0 ? reinterpret_cast<void *>(-1) : shmat(segment.shmid, nullptr, 0);
    if (memory != reinterpret_cast<void *>(-1)) {
        segment.shmaddr = image->data = static_cast<char *>(memory);
        segment.readOnly = False;
        Bool attached = False;
        // attached is set inside the checked call, so an attach counts only when XShmAttach
        // returned true and no X error came back.
        if (connection.Checked([&] { attached = x.XShmAttach(connection.Handle(), &segment); }) && attached) {
            // Both sides hold it now; it goes away once both have let go, even if we crash.
            shmctl(segment.shmid, IPC_RMID, nullptr);
            return image;
        }
        // On a failed attach our mapping is dropped here, and the segment itself is removed just
        // below.
        shmdt(memory);
    }
    if (segment.shmid >= 0) shmctl(segment.shmid, IPC_RMID, nullptr);
    // Nulling data makes destroy_image free only the image record, not memory that did not come
    // from malloc.
    image->data = nullptr;
    image->f.destroy_image(image);
    return nullptr;
}

XImage *PlainImage(Connection &connection, uint32_t width, uint32_t height) {
    const uint32_t bytes = (connection.ScreenLayout().bitsPerPixel + 7) / 8;
    // The pitch is rounded up to 4 bytes to match the 32-bit line padding passed to XCreateImage:
    // a width of 3 at 24 bits gives 9 bytes, padded to 12.
    const size_t pitch = (size_t(width) * bytes + 3) & ~size_t(3);
    auto *data = static_cast<char *>(std::calloc(pitch, height));
    if (!data) return nullptr;
    XImage *image =
        connection.X().XCreateImage(connection.Handle(), connection.ScreenVisual(), unsigned(connection.Depth()),
                                    ZPixmap, 0, data, width, height, 32, int(pitch));
    // The image did not take the pixels, so they are freed here.
    if (!image) std::free(data);
    return image;
}

}  // namespace

std::unique_ptr<XImageBuffer> XImageBuffer::Create(Connection &connection, uint32_t width, uint32_t height) {
    // A zero width or height gives no buffer at all.
    if (width == 0 || height == 0) return nullptr;
    std::unique_ptr<XImageBuffer> buffer(new XImageBuffer(connection));
    // The image keeps a pointer to its segment's record: it lives in the buffer.
    if (connection.OffersShm()) buffer->image_ = SharedImage(connection, width, height, buffer->segment_);
    // shared_ is true only when the shared image was made, so a plain fallback is never treated as
    // shared.
    buffer->shared_ = buffer->image_ != nullptr;
    if (!buffer->image_) buffer->image_ = PlainImage(connection, width, height);
    return buffer->image_ ? std::move(buffer) : nullptr;
}

XImageBuffer::~XImageBuffer() {
    if (!image_) return;
    if (shared_) {
        // The server detaches first and then our mapping goes; the segment was already marked for
        // removal, so it disappears once both have let go.
        connection_.Checked([&] { connection_.X().XShmDetach(connection_.Handle(), &segment_); });
        shmdt(segment_.shmaddr);
        image_->data = nullptr;
    }
    // Frees the plain image's memory with it (it came from calloc, as Xlib expects).
    image_->f.destroy_image(image_);
}

// width and height may be smaller than the image, but the pitch stays the image's own, so lines
// still step correctly.
TargetPicture XImageBuffer::AsTarget(uint32_t width, uint32_t height) const {
    return {Data(),
            Pitch(),
            int32_t(width),
            int32_t(height),
            connection_.ScreenLayout(),
            connection_.MostSignificantFirst()};
}

bool XImageBuffer::Put(Drawable drawable, GC gc, int x, int y, uint32_t width, uint32_t height) {
    const X11Api &api = connection_.X();
    return connection_.Checked([&] {
        if (shared_)
            api.XShmPutImage(connection_.Handle(), drawable, gc, image_, 0, 0, x, y, width, height, False);
        else
            api.XPutImage(connection_.Handle(), drawable, gc, image_, 0, 0, x, y, width, height);
    });
}

bool XImageBuffer::Get(Drawable drawable, int x, int y) {
    const X11Api &api = connection_.X();
    Bool read = True;
    // read stays True on the plain path, where XGetSubImage's result is not checked; on the shared
    // path XShmGetImage's answer is ANDed with the check.
    return connection_.Checked([&] {
        if (shared_)
            read = api.XShmGetImage(connection_.Handle(), drawable, image_, x, y, AllPlanes);
        else
            api.XGetSubImage(connection_.Handle(), drawable, x, y, Width(), Height(), AllPlanes, ZPixmap, image_, 0, 0);
    }) && read;
}

}  // namespace ddraw
