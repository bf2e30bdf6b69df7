/*
 * Paints each completed destination frame into a window. Start checks that there is a display
 * module, a display and the window, allocates the context and installs PaintFrame as the
 * destination's callback with that context. PaintFrame hands each frame's size to Paint, which
 * reads the frame into the context's own buffer, pads its rows and stretches it over the target
 * area. End installs an empty callback before freeing the context.
 */
#include "capture/auto_render.h"

#include "capture/callback_containers.h"
#include "core/debug_print.h"

#include <cstring>

namespace korvo {

AutoRender *AutoRender::Start(IDestinationDescriptor5 *destination, KvHandle handle, KvWindow window,
                              const KvRect *target) {
    const DisplayModule *module = LoadDisplayModule();
    if (!module) {
        DebugPrint("kvAutoRender: no display module, nothing to paint with\n");
        return nullptr;
    }
    // The screen's own context exists whenever there is a display to paint on.
    HDC screen = module->getDC(0);
    if (!screen) {
        DebugPrint("kvAutoRender: no display ($DISPLAY unset, or its server does not answer)\n");
        return nullptr;
    }
    module->releaseDC(0, screen);
    if (!module->isWindow(window)) {
        DebugPrint("kvAutoRender: %#llx is not a window of the display\n", (unsigned long long)window);
        return nullptr;
    }
    wire::DestDescriptor descriptor{};
    // The descriptor's bits per pixel fix the row layout Paint uses for every frame of this
    // context.
    if (Failed(destination->GetDescriptor(&descriptor))) return nullptr;
    auto *context = new AutoRender(*module, ComPtr<IDestinationDescriptor5>::Share(destination), window,
                                   target ? *target : KvRect{}, descriptor.bitsPerPixel);
    auto callback = ComPtr<ICallbackContainer>::Share(new CDestCallbackContainer(&PaintFrame, context, handle));
    if (Failed(destination->SetCallback(callback.get()))) {
        // Start returns null here, so the caller never gets this context to pass to End; it is
        // freed now.
        delete context;
        return nullptr;
    }
    return context;
}

// `context` must be one that Start returned; it is dereferenced without a check.
void AutoRender::End(AutoRender *context) {
    // Installing the empty container waits for a frame being painted (the callback runs
    // under the destination's callback lock), so nothing paints with the context after it.
    auto none = ComPtr<ICallbackContainer>::Share(new CDestCallbackContainer(nullptr, nullptr, 0));
    context->destination_->SetCallback(none.get());
    delete context;
}

int32_t AutoRender::PaintFrame(void *context, const KvFrameInfo *info) {
    static_cast<AutoRender *>(context)->Paint(info->width, info->height);
    return 0;  // the buffer goes back to the board at once
}

void AutoRender::Paint(uint32_t width, uint32_t height) {
    // Bytes per pixel round up: 16 bits give 2 and 24 give 3, so a 3-pixel row at 24 bits is 9
    // bytes and its stride is 12.
    const uint32_t lineBytes = width * ((bitsPerPixel_ + 7) / 8);
    // The bitmap's rows are 4-byte aligned, as a device-independent bitmap's are.
    const uint32_t stride = (lineBytes + 3) & ~3u;
    const uint64_t needed = uint64_t(stride) * height;
    // An empty frame is skipped, and so is one whose buffer would not fit the 32-bit size that
    // GetData takes.
    if (needed == 0 || needed > UINT32_MAX) return;
    if (pixels_.size() < needed) pixels_.assign(needed, 0);
    uint32_t size = uint32_t(pixels_.size());
    // GetData fills the rows packed, lineBytes apart; a frame with fewer bytes than that leaves
    // the window unpainted.
    if (Failed(destination_->GetData(&size, pixels_.data())) || size < uint64_t(lineBytes) * height) return;
    // Rows are moved from the last one down, so each move only overwrites packed rows that were
    // already moved; row 0 is already in place. With lineBytes 9 and stride 12, row 1 moves from
    // offset 9 to 12.
    if (stride != lineBytes)
        for (uint32_t y = height; y-- > 1;)
            std::memmove(&pixels_[size_t(y) * stride], &pixels_[size_t(y) * lineBytes], lineBytes);

    HDC dc = module_.getDC(window_);
    if (!dc) return;
    module_.setStretchBltMode(dc, COLORONCOLOR);
    KvRect area = target_;
    // An empty side takes the client area's size, measured from the target's own origin, because
    // the client rectangle's right and bottom are its width and height.
    if (area.right == area.left || area.bottom == area.top) {
        KvRect client{};
        module_.getClientRect(window_, &client);
        if (area.right == area.left) area.right = area.left + client.right;
        if (area.bottom == area.top) area.bottom = area.top + client.bottom;
    }
    BITMAPINFO bitmap{};
    // A negative height makes the bitmap top-down, which matches the order of the rows as GetData
    // gave them.
    bitmap.bmiHeader = {
        sizeof(BITMAPINFOHEADER), int32_t(width), -int32_t(height), 1, uint16_t(bitsPerPixel_), BI_RGB, 0, 0, 0, 0, 0};
    module_.stretchDIBits(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, 0, 0, int32_t(width),
                          int32_t(height), pixels_.data(), &bitmap, DIB_RGB_COLORS, SRCCOPY);
    module_.releaseDC(window_, dc);
}

}  // namespace korvo
