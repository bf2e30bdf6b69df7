// An image in the screen's pixel format that the X server reads from (and writes into) shared
// memory when it can (MIT-SHM); otherwise an ordinary image that travels through the
// connection. Made, used and destroyed under the connection's lock.
#pragma once

#include "pixels.h"
#include "x11_api.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <memory>

namespace ddraw {

class Connection;

class XImageBuffer {
public:
    // Null when neither kind can be made.
    static std::unique_ptr<XImageBuffer> Create(Connection &connection, uint32_t width, uint32_t height);
    XImageBuffer(const XImageBuffer &) = delete;
    XImageBuffer &operator=(const XImageBuffer &) = delete;
    ~XImageBuffer();

    uint8_t *Data() const { return reinterpret_cast<uint8_t *>(image_->data); }
    size_t Pitch() const { return size_t(image_->bytes_per_line); }
    uint32_t Width() const { return uint32_t(image_->width); }
    uint32_t Height() const { return uint32_t(image_->height); }
    bool InSharedMemory() const { return shared_; }
    // The image as a picture to draw into.
    TargetPicture AsTarget(uint32_t width, uint32_t height) const;

    // Puts the image's top-left `width` × `height` at (x, y) of `drawable`; false on an error.
    bool Put(Drawable drawable, GC gc, int x, int y, uint32_t width, uint32_t height);
    // Reads the image's size from `drawable` at (x, y).
    bool Get(Drawable drawable, int x, int y);

private:
    explicit XImageBuffer(Connection &connection) : connection_(connection) {}

    Connection &connection_;
    XImage *image_ = nullptr;
    bool shared_ = false;
    XShmSegmentInfo segment_{};
};

}  // namespace ddraw
