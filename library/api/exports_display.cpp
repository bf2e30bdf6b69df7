// Exports of display destinations (DirectDraw surfaces, overlays, the screen) and auto render.
#include "capture/auto_render.h"
#include "capture/dd_container.h"
#include "capture/dd_overlay_dest.h"
#include "capture/display_module.h"
#include "core/debug_print.h"
#include "core/export_guard.h"
#include "core/handle_manager.h"

using namespace korvo;

namespace {

// Returns an empty pointer when SetSurface fails, and callers check for it.
ComPtr<CDDDest> DestOverSurface(IUnknown *surface, int x, int y, int width, int height) {
    auto dest = ComPtr<CDDDest>::Share(new CDDDest);
    if (Failed(dest->SetSurface(surface, x, y, width, height))) return {};
    return dest;
}

}  // namespace

extern "C" {

KORVO_API KvHandle kvCreateDestFromSurface(IUnknown *surface, int x, int y, int width, int height) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        ComPtr<CDDDest> dest = DestOverSurface(surface, x, y, width, height);
        if (!dest) return 0;
        // The cast selects the IDestinationDescriptor5 pointer, which the table stores with the
        // detached reference.
        return HandleTable().AddHandle(static_cast<IDestinationDescriptor5 *>(dest.detach()));
    });
}

KORVO_API KvHandle kvCreateDestFromOverlayEx(const GUID *device, int width, int height, int format, int colourKey) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        const DisplayModule *module = LoadDisplayModule();
        // The overlay is built even without a display module, with a null create function. Whether
        // that works is left to CreateOverlay.
        auto dest = ComPtr<IOverlay>::Share(new CDDOverlayDest(device, module ? module->directDrawCreateEx : nullptr));
        if (Failed(dest->CreateOverlay(width, height, format, colourKey))) return 0;
        return HandleTable().AddHandle(dest.detach());
    });
}

KORVO_API KvHandle kvCreateDestFromOverlay(int width, int height, int format, int colourKey) {
    return kvCreateDestFromOverlayEx(nullptr, width, height, format, colourKey);
}

KORVO_API KvHandle kvCreateDestFromVGA(const GUID *device, int x, int y, int width, int height) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        const DisplayModule *module = LoadDisplayModule();
        if (!module) return 0;
        // Needs the display module. A null device pointer passes a value-initialized GUID to
        // directDrawCreateEx.
        GUID display = device ? *device : GUID{};
        ComPtr<IDirectDraw7> directDraw;
        if (Failed(module->directDrawCreateEx(&display, directDraw.put_void(), &IID_IDirectDraw7, nullptr)) ||
            Failed(directDraw->SetCooperativeLevel(0, DDSCL_NORMAL)))
            return 0;
        // Only the caps field is set, asking for the primary surface.
        DDSURFACEDESC2 request{};
        request.dwSize = sizeof request;
        request.dwFlags = DDSD_CAPS;
        request.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        ComPtr<IDirectDrawSurface7> primary;
        if (Failed(directDraw->CreateSurface(&request, primary.put(), nullptr))) return 0;
        ComPtr<CDDDest> dest = DestOverSurface(primary.get(), x, y, width, height);
        if (!dest) return 0;
        // The container takes over DirectDraw, the primary surface and the destination's
        // reference, so all three live as long as the handle does.
        auto *container =
            new CDDContainer(std::move(directDraw), std::move(primary),
                             ComPtr<IUnknown>::Adopt(static_cast<IDestinationDescriptor5 *>(dest.detach())));
        container->AddRef();  // the handle's
        return HandleTable().AddHandle(container);
    });
}

KORVO_API int kvSetOverlayPosition(KvHandle destination, const KvRect *target, const KvRect *source, int show) {
    return Guarded(-1, [&] {
        auto overlay = InterfaceFromHandle<IOverlay>(destination, IID_IOverlay);
        // Returns 0 only when the handle is an overlay and UpdateOverlay succeeds.
        return overlay && Succeeded(overlay->UpdateOverlay(target, source, show)) ? 0 : -1;
    });
}

// Returns the context from AutoRender::Start, or nullptr if the destination does not resolve. That
// context is what kvEndAutoRender expects.
KORVO_API void *kvAutoRender(KvHandle destination, KvWindow window, const KvRect *target) {
    return Guarded<void *>(nullptr, [&]() -> void * {
        auto dest = InterfaceFromHandle<IDestinationDescriptor5>(destination, IID_IDestinationDescriptor5);
        if (!dest) return nullptr;
        return AutoRender::Start(dest.get(), destination, window, target);
    });
}

KORVO_API int kvEndAutoRender(void *context) {
    return Guarded(-1, [&] {
        // A null context returns -1 without calling End.
        if (!context) return -1;
        AutoRender::End(static_cast<AutoRender *>(context));
        return 0;
    });
}

}  // extern "C"
