// Auto render: a ready-made destination callback that paints every frame into a window (an
// X11 window id), stretched over its client area or a rectangle of it, with GDI painting from
// the display module. The context is the application's opaque pointer from start to end.
#pragma once

#include "capture/display_module.h"
#include "core/destination_interfaces.h"

#include <vector>

namespace korvo {

class AutoRender {
public:
    // Installs the painting callback on `destination` (known to the application as `handle`).
    // Null, saying why in the debug output, when there is no display module, no display or
    // no such window. An empty side of `target` (or no target) is the client area's.
    static AutoRender *Start(IDestinationDescriptor5 *destination, KvHandle handle, KvWindow window,
                             const KvRect *target);
    // Removes the callback (after a frame that is being painted) and frees the context.
    static void End(AutoRender *context);

private:
    AutoRender(const DisplayModule &module, ComPtr<IDestinationDescriptor5> destination, KvWindow window,
               const KvRect &target, uint32_t bitsPerPixel)
        : module_(module),
          destination_(std::move(destination)),
          window_(window),
          target_(target),
          bitsPerPixel_(bitsPerPixel) {}

    static int32_t PaintFrame(void *context, const KvFrameInfo *info);
    void Paint(uint32_t width, uint32_t height);

    const DisplayModule &module_;
    // Kept so that End reaches the destination even after its handle is gone.
    const ComPtr<IDestinationDescriptor5> destination_;
    const KvWindow window_;
    const KvRect target_;
    const uint32_t bitsPerPixel_;
    std::vector<uint8_t> pixels_;  // touched only by the callback, one frame at a time
};

}  // namespace korvo
