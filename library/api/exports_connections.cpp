// Exports that connect destinations to sources, install destination callbacks and hand
// buffers back to the board.
#include "capture/callback_containers.h"
#include "capture/pipe_stage.h"
#include "core/device_interfaces.h"
#include "core/export_guard.h"
#include "core/handle_manager.h"

using namespace korvo;

extern "C" {

// Both handles must be nonzero. The source must expose ISourceDescriptor, but the destination is
// only queried as IUnknown, so any object in the handle table can be a destination. The cookie
// from Connect is stored in the pipe stage so that kvDeleteSurfaceConnection can hand it back to
// Disconnect.
KORVO_API KvHandle kvCreateSurfaceConnection(KvHandle source, KvHandle destination) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        if (source == 0 || destination == 0) return 0;
        auto from = InterfaceFromHandle<ISourceDescriptor>(source, IID_ISourceDescriptor);
        auto to = InterfaceFromHandle<IUnknown>(destination, IID_IUnknown);
        if (!from || !to) return 0;
        uint32_t cookie = 0;
        if (Failed(from->Connect(to.get(), &cookie))) return 0;
        // The stage is built only after Connect succeeds, so a failed connection leaves no handle
        // behind.
        auto *stage = new CPipeStage(from.get(), to.get(), cookie);
        stage->AddRef();  // the handle's reference
        return HandleTable().AddHandle(stage);
    });
}

// Reads the source and cookie from connection 0 of the stage, destroys the handle, and only then
// disconnects. The local ComPtr keeps the source usable after the stage's handle is gone. Returns
// -1 if the handle is not a pipe stage, if GetConnection fails or if Disconnect fails.
KORVO_API int kvDeleteSurfaceConnection(KvHandle connection) {
    return Guarded(-1, [&] {
        auto stage = InterfaceFromHandle<IPipeStage>(connection, IID_IPipeStage);
        if (!stage) return -1;
        ComPtr<ISourceDescriptor> source;
        uint32_t cookie = 0;
        if (Failed(stage->GetConnection(0, source.put(), &cookie))) return -1;
        stage.reset();
        HandleTable().DestroyHandle(connection);
        return Failed(source->Disconnect(cookie)) ? -1 : 0;
    });
}

// Each failure has its own code: KV_UNLOCK_BAD_DEVICE when the device is not an IBaseDevice3,
// KV_UNLOCK_BAD_DEST when the destination handle does not resolve, and KV_UNLOCK_FAILED when the
// board refuses (also the Guarded fallback). Success returns 0.
KORVO_API uint32_t kvUnlockDest(KvHandle device, KvHandle destination) {
    return Guarded<uint32_t>(KV_UNLOCK_FAILED, [&]() -> uint32_t {
        auto board = InterfaceFromHandle<IBaseDevice3>(device, IID_IBaseDevice3);
        if (!board) return KV_UNLOCK_BAD_DEVICE;
        auto dest = InterfaceFromHandle<IUnknown>(destination, IID_IUnknown);
        if (!dest) return KV_UNLOCK_BAD_DEST;
        return Failed(board->UnlockDest(dest.get())) ? KV_UNLOCK_FAILED : 0;
    });
}

KORVO_API int kvSetDestCallback(KvHandle destination, KvDestCallback callback, void *context) {
    return Guarded(-1, [&] {
        if (destination == 0) return -1;
        // The container holds the callback, its context and the destination handle. It is built
        // and given an extra reference before the destination handle is resolved.
        auto container = ComPtr<ICallbackContainer>::Adopt(new CDestCallbackContainer(callback, context, destination));
        container->AddRef();
        auto dest = InterfaceFromHandle<IDestinationDescriptor5>(destination, IID_IDestinationDescriptor5);
        if (!dest) return -1;
        return Failed(dest->SetCallback(container.get())) ? -1 : 0;
    });
}

}  // extern "C"
