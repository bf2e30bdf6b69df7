// Exports that find, open, close and query devices.
#include "api/call_interface.h"
#include "api/device_handlers.h"
#include "api/device_types.h"
#include "api/source_table.h"
#include "core/debug_print.h"
#include "core/device_interfaces.h"
#include "core/export_guard.h"
#include "core/handle_manager.h"

#include <korvo_base/text.h>

#include <algorithm>
#include <cstring>
#include <string_view>

using namespace korvo;

namespace {

constexpr size_t kMaxPathCharacters = 260;

// Opens a device handle through `open`; on failure closes the device and drops the handle.
// Once open, the handle's source table takes the sources the board lists only when open.
template <typename Interface, typename OpenCall>
KvHandle OpenHandle(KvHandle handle, const GUID &iid, OpenCall open) {
    // A zero handle means CreateDeviceHandle failed. When the interface lookup or the open call
    // fails, the handle is destroyed here, so the caller has nothing to clean up.
    if (!handle) return 0;
    auto device = InterfaceFromHandle<Interface>(handle, iid);
    if (!device) {
        HandleTable().DestroyHandle(handle);
        return 0;
    }
    HRESULT hr = open(*device);
    if (Failed(hr)) {
        // Close is called even though the open failed, before the handle is dropped.
        device->Close();
        device.reset();
        HandleTable().DestroyHandle(handle);
        return 0;
    }
    HandleAttachment *attachment = nullptr;
    // Sources are added only when the handle has a SourceTable attachment; any other attachment is
    // skipped.
    if (HandleTable().LookupHandle(handle, nullptr, &attachment) == 0)
        if (auto *sources = dynamic_cast<SourceTable *>(attachment)) sources->AddNewlyListed(device.get());
    return handle;
}

void CopyHardwareInfo(const HardwareRecord &record, KvHardwareInfo *info) {
    // Zeroing first leaves every field not copied below as zero. The name copy takes exactly 64
    // elements and adds no terminator of its own.
    std::memset(info, 0, sizeof *info);
    info->size = KV_HARDWARE_INFO_SIZE;
    info->serialNumber = record.serialNumber;
    info->reserved0 = record.reserved0;
    info->revision = record.revision;
    std::copy_n(record.modelName, 64, info->modelName);
    info->boardVariant = record.boardVariant;
    info->modelCode = record.modelCode;
}

}  // namespace

extern "C" {

// *cursor is the model index to start from. The first model that DescribeModel fills returns 0 and
// leaves *cursor one past it. If none is filled, the call returns 1 and sets *cursor to -1.
// Example: cursor 0, model 0 fails and model 1 succeeds, giving 0 with cursor 2. A null record
// matches no model, and a negative cursor becomes a huge unsigned index; both return 1.
KORVO_API int kvEnumDevices(int *cursor, KvDeviceRecord *record) {
    return Guarded(-1, [&] {
        if (!cursor) return -1;
        uint32_t index = uint32_t(*cursor);
        int result = 1;
        for (; index < kModelCount; ++index) {
            if (record && DescribeModel(index, *record)) {
                result = 0;
                ++index;
                break;
            }
        }
        *cursor = result == 1 ? -1 : int(index);
        return result;
    });
}

// The A and W names forward to the same enumeration unchanged.
KORVO_API int kvEnumDevicesA(int *cursor, KvDeviceRecord *record) { return kvEnumDevices(cursor, record); }
KORVO_API int kvEnumDevicesW(int *cursor, KvDeviceRecord *record) { return kvEnumDevices(cursor, record); }

KORVO_API KvHandle kvOpenDevice(const GUID *type, int boardIndex) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        if (!type) return 0;
        return OpenHandle<IBaseDevice>(CreateDeviceHandle(*type), IID_IBaseDevice,
                                       [&](IBaseDevice &device) { return device.Open(boardIndex); });
    });
}

KORVO_API KvHandle kvOpenDeviceEx(const GUID *type, void *parameters) {
    return Guarded<KvHandle>(0, [&]() -> KvHandle {
        if (!type) return 0;
        // Three paths: an open-parameters object, a wrapped existing device, or any other type
        // with a raw parameter block.
        if (*type == KVDEVICE_BY_PARAMETERS) {
            auto source = QueryAs<IKvOpenParameters>(static_cast<IUnknown *>(parameters), IID_IKvOpenParameters);
            if (!source) return 0;
            GUID deviceType{};
            uint32_t flags = 0, index = 0;
            if (Failed(source->GetDeviceType(&deviceType)) || Failed(source->GetFlags(&flags)) ||
                Failed(source->GetIndex(&index)))
                return 0;
            source.reset();
            return OpenHandle<IBaseDevice3>(CreateDeviceHandle(deviceType), IID_IBaseDevice3, [&](IBaseDevice3 &d) {
                // Only bit 0 of the flags reaches OpenBoard.
                return d.OpenBoard(int32_t(index), int32_t(flags & 1));
            });
        }
        if (*type == KVDEVICE_WRAP) {
            auto *record = static_cast<const KvOpenExRecord *>(parameters);
            // The record's size must equal KV_OPEN_EX_RECORD_SIZE and it must name a device. The
            // reference from QueryInterface is the one handed to CreateDeviceHandle.
            if (!record || record->size != KV_OPEN_EX_RECORD_SIZE || !record->device) return 0;
            IUnknown *object = nullptr;
            if (Failed(record->device->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&object))) || !object)
                return 0;
            return OpenHandle<IBaseDevice>(CreateDeviceHandle(object), IID_IBaseDevice,
                                           [&](IBaseDevice &d) { return d.Open(int32_t(record->boardIndex)); });
        }
        // For any other type, parameters must be non-null and start with a uint32 size. memcpy
        // reads it without assuming alignment, and the whole block is passed to OpenEx.
        if (!parameters) return 0;
        uint32_t size;
        std::memcpy(&size, parameters, sizeof size);  // the caller puts the block's size first
        return OpenHandle<IBaseDevice3>(CreateDeviceHandle(*type), IID_IBaseDevice3,
                                        [&](IBaseDevice3 &d) { return d.OpenEx(parameters, size); });
    });
}

KORVO_API int kvCloseDevice(KvHandle device) {
    return Guarded(-1, [&] {
        if (!device) return -1;
        auto object = InterfaceFromHandle<IBaseDevice>(device, IID_IBaseDevice);
        if (!object) return -1;
        // A board closed from its own callback stays open, its handle with it.
        if (object->Close() == RPC_E_WRONG_THREAD) return -1;
        object.reset();
        HandleTable().DestroyHandle(device);
        return 0;
    });
}

KORVO_API int kvGetHardwareInfo(KvHandle device, KvHardwareInfo *info) {
    return Guarded(-1, [&] {
        // The caller must set info->size to KV_HARDWARE_INFO_SIZE first. info is filled only when
        // GetHardwareInfo succeeds.
        if (!info || info->size != KV_HARDWARE_INFO_SIZE) return -1;
        HardwareRecord record{};
        return CallInterface<IBaseDevice3>(device, IID_IBaseDevice3, [&](IBaseDevice3 &d) {
            HRESULT hr = d.GetHardwareInfo(&record);
            if (Succeeded(hr)) CopyHardwareInfo(record, info);
            return hr;
        });
    });
}

// Builds a temporary device object and handle just to read the record. Once created, the handle is
// destroyed on every path. hr stays E_FAIL when the object lacks IBaseDevice5 or the kernel
// interface does not open.
KORVO_API int kvQueryHardwareInfo(const GUID *type, int boardIndex, KvHardwareInfo *info) {
    return Guarded(-1, [&] {
        if (!type || !info) return -1;
        IUnknown *object = nullptr;
        if (Failed(CreateDeviceObject(*type, &object))) return -1;
        KvHandle handle = CreateDeviceHandle(object);
        if (!handle) return -1;
        HardwareRecord record{};
        HRESULT hr = E_FAIL;
        if (auto device = InterfaceFromHandle<IBaseDevice5>(handle, IID_IBaseDevice5)) {
            // Only the kernel channel opens; the DSP is not touched.
            if (Succeeded(device->OpenKernelInterface(boardIndex))) {
                hr = device->GetHardwareInfo(&record);
                device->CloseKernelInterface();
            }
        }
        HandleTable().DestroyHandle(handle);
        if (Failed(hr)) return -1;
        CopyHardwareInfo(record, info);
        return 0;
    });
}

KORVO_API int kvCapture(KvHandle device, int enable) {
    return Guarded(-1, [&] {
        // enable is passed to Capture as given.
        return CallInterface<IBaseDevice>(device, IID_IBaseDevice, [&](IBaseDevice &d) { return d.Capture(enable); });
    });
}

KORVO_API int kvGetCaptureStatus(KvHandle device, void *capturing) {
    return Guarded(-1, [&] {
        auto board = InterfaceFromHandle<IBaseDevice6>(device, IID_IBaseDevice6);
        if (!board) return -1;
        // Capture is the board's, for all processes: one that shares the board asks before
        // it stops what another started.
        if (capturing && Failed(board->GetCaptureState(static_cast<uint32_t *>(capturing)))) return -1;
        return 0;
    });
}

KORVO_API int kvGetVideoStatus(KvHandle device, uint32_t *status) {
    return Guarded(-1, [&] {
        // status is passed to the board without a null check.
        return CallInterface<IBaseDevice3>(device, IID_IBaseDevice3,
                                           [&](IBaseDevice3 &d) { return d.GetVideoStatus(status); });
    });
}

KORVO_API int kvSetInputAdjustment(KvHandle device, int input, const GUID *adjustment, int value) {
    return Guarded(-1, [&] {
        if (!adjustment) return -1;
        // Requires a non-null adjustment GUID; input and value go through unchanged.
        return CallInterface<IBaseDevice>(
            device, IID_IBaseDevice, [&](IBaseDevice &d) { return d.SetInputAdjustment(*adjustment, input, value); });
    });
}

KORVO_API int kvGetInputAdjustment(KvHandle device, int input, const GUID *adjustment, int *value) {
    return Guarded(-1, [&] {
        if (!adjustment || !value) return -1;
        return CallInterface<IBaseDevice>(
            device, IID_IBaseDevice, [&](IBaseDevice &d) { return d.GetInputAdjustment(*adjustment, input, value); });
    });
}

KORVO_API int kvRegisterDeviceHandlerW(const char16_t *modulePath) {
    return Guarded(-1, [&] {
        if (!modulePath) return -1;
        // Register takes UTF-8, so the wide path is converted first. A failed conversion returns
        // -1.
        auto path = base::Utf16ToUtf8(modulePath);
        if (!path) return -1;
        return Failed(DeviceHandlers().Register(*path)) ? -1 : 0;
    });
}

KORVO_API int kvRegisterDeviceHandlerA(const char *modulePath) {
    return Guarded(-1, [&] {
        if (!modulePath) return -1;
        std::string_view path(modulePath);
        // The limit counts UTF-8 bytes: more than 260 is refused. The path is then converted to
        // UTF-16 and passed through the wide export.
        if (path.size() > kMaxPathCharacters) return -1;
        auto wide = base::Utf8ToUtf16(path);
        if (!wide) return -1;
        return kvRegisterDeviceHandlerW(wide->c_str());
    });
}

}  // extern "C"
