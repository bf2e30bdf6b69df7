// Exports that make and delete pipes (on a board, or from a codec plug-in), change their
// parameters, name their two sides, and make device sources: pipes whose output is
// connected back to themselves.
#include "api/call_interface.h"
#include "capture/codec_plugins.h"
#include "core/destination_interfaces.h"
#include "core/device_interfaces.h"
#include "core/export_guard.h"

#include <optional>

using namespace korvo;

namespace {

// The payload of a parameter block: what follows its header; nothing for a block that has
// no payload.
struct Payload {
    const void *data;
    uint32_t length;
};
std::optional<Payload> PayloadOf(const uint32_t *params) {
    // params[0] is the whole block's length in bytes, header included, and must exceed the header
    // size: a params[0] of the header size plus 8 gives an 8-byte payload starting right after the
    // header, while a block of exactly header size has no payload and is refused.
    if (!params || params[0] <= KV_PIPE_HEADER_SIZE) return std::nullopt;
    return Payload{reinterpret_cast<const uint8_t *>(params) + KV_PIPE_HEADER_SIZE, params[0] - KV_PIPE_HEADER_SIZE};
}

// The board's pipe, or else a plug-in's; with its parameters set, under a new handle.
KvHandle CreatePipe(KvHandle device, const GUID *pipe, const uint32_t *params) {
    std::optional<Payload> payload = PayloadOf(params);
    if (!pipe || !payload) return 0;
    auto board = InterfaceFromHandle<IBaseDevice>(device, IID_IBaseDevice);
    if (!board) return 0;
    ComPtr<IUnknown> object;
    // The board is asked first; the codec plug-ins are tried with the same GUID only when the
    // board fails to make the pipe.
    if (Failed(board->CreatePipe(*pipe, object.put())) && Failed(Codecs().CreateObject(device, *pipe, object.put())))
        return 0;
    auto made = QueryAs<IPipe2>(object.get(), IID_IPipe2);
    // The pipe must accept its parameters before it gets a handle; if it refuses, no handle is
    // issued and 0 is returned.
    if (!made || Failed(made->SetPipeParams(payload->data, payload->length))) return 0;
    // detach hands this function's reference to the handle table, which then owns the object.
    return HandleTable().AddHandle(object.detach());
}

}  // namespace

extern "C" {

KORVO_API KvHandle kvCreatePipeStage(KvHandle device, const GUID *pipe, const uint32_t *params) {
    return Guarded<KvHandle>(0, [&] { return CreatePipe(device, pipe, params); });
}

KORVO_API KvHandle kvCreateDeviceDest(KvHandle device, const GUID *pipe, const uint32_t *params) {
    // A device destination is made exactly as any pipe stage is.
    return kvCreatePipeStage(device, pipe, params);
}

KORVO_API int kvDeletePipeStage(KvHandle pipe) {
    return Guarded(-1, [&] { return HandleTable().DestroyHandle(pipe); });
}

KORVO_API int kvSetPipeParams(KvHandle pipe, const uint32_t *params) {
    return Guarded(-1, [&] {
        std::optional<Payload> payload = PayloadOf(params);
        if (!payload) return -1;
        return CallInterface<IPipe2>(pipe, IID_IPipe2,
                                     [&](IPipe2 &p) { return p.SetPipeParams(payload->data, payload->length); });
    });
}

KORVO_API KvHandle kvGetPipeDest(KvHandle pipe) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        auto object = InterfaceFromHandle<IPipe2>(pipe, IID_IPipe2);
        if (!object) return 0;
        uint32_t destination = 0;
        // A pipe that reports no destination stands for its own destination, so the pipe handle
        // itself is returned.
        return Succeeded(object->GetPipeDest(&destination)) ? destination : pipe;
    });
}

// A pipe handle is always its own source side.
KORVO_API KvHandle kvGetPipeSource(KvHandle pipe) { return pipe; }

KORVO_API KvHandle kvCreateDeviceSource(KvHandle device, const GUID *pipe, const uint32_t *params) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        const KvHandle stage = CreatePipe(device, pipe, params);
        if (stage == 0) return 0;
        auto source = InterfaceFromHandle<ISourceDescriptor>(stage, IID_ISourceDescriptor);
        auto deviceSource = InterfaceFromHandle<IDeviceSource>(stage, IID_IDeviceSource);
        uint32_t cookie = 0;
        // The source is connected to itself, so the pipe's output feeds back into the same object;
        // the cookie names that connection for the later calls.
        if (!source || !deviceSource || Failed(source->Connect(source.get(), &cookie))) {
            // Every failure after the stage was made deletes its handle, so a failed call leaves
            // no handle behind.
            kvDeletePipeStage(stage);
            return 0;
        }
        if (Failed(deviceSource->SetSourceConnection(source.get(), cookie))) {
            // The self-connection is undone before the stage is deleted, reversing the order in
            // which they were made.
            source->Disconnect(cookie);
            kvDeletePipeStage(stage);
            return 0;
        }
        return stage;
    });
}

KORVO_API int kvDeleteDeviceSource(KvHandle source) {
    return Guarded(-1, [&] {
        auto deviceSource = InterfaceFromHandle<IDeviceSource>(source, IID_IDeviceSource);
        if (!deviceSource) return -1;
        ComPtr<ISourceDescriptor> connected;
        uint32_t cookie = 0;
        if (Succeeded(deviceSource->GetSourceConnection(connected.put(), &cookie)) && connected) {
            // The device source's record of the connection is cleared before the connection itself
            // is dropped.
            deviceSource->SetSourceConnection(nullptr, uint32_t(-1));
            connected->Disconnect(cookie);
        }
        // This call's own references are released before the handle is destroyed.
        connected.reset();
        deviceSource.reset();
        return kvDeletePipeStage(source);
    });
}

}  // extern "C"
