/*
 * Feeds a stream's input into a window: a 32-bit RGB destination over a buffer it owns is painted
 * by the library's auto render and filled from the device input through a surface connection, and
 * the destructor undoes all of it.
 */
#include "stream_display.h"

#include <cstdio>

namespace kvcapture {

StreamDisplay::StreamDisplay(KvHandle device, const InputChoice &input, int channel, int width, int height,
                             KvWindow window)
    : pixels_(size_t(width) * height * 4) {
    // The buffer takes four bytes per pixel, multiplied in size_t: 640 by 480 gives 1,228,800
    // bytes.
    destination_ = kvCreateDestFromBuffer(pixels_.data(), width, height, KV_FORMAT_RGB32);
    render_ = destination_ ? kvAutoRender(destination_, window, nullptr) : nullptr;
    if (!render_) {
        std::fprintf(stderr, "kvcapture: the library cannot paint frames into the window\n");
        return;
    }
    KvHandle source = kvSetDeviceInput(device, &input.config, channel, input.connector);
    connection_ = source ? kvCreateSurfaceConnection(source, destination_) : 0;
    if (!connection_) std::fprintf(stderr, "kvcapture: cannot connect the window's destination to the input\n");
}

StreamDisplay::~StreamDisplay() {
    if (connection_) kvDeleteSurfaceConnection(connection_);
    if (render_) kvEndAutoRender(render_);
    if (destination_) kvDeleteDest(destination_);
}

}  // namespace kvcapture
