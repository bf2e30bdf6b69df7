/*
 * Maps device type GUIDs to new device objects. Built-in models are constructed here, any other
 * type goes to the registered handler modules, and KVDEVICE_ANY picks the first model in table
 * order that reports a board. Describing a model builds a throwaway device handle only to read its
 * info. A handle pairs an object with a source table built from it, and takes over the object's
 * reference.
 */
#include "api/device_types.h"

#include "api/device_handlers.h"
#include "api/source_table.h"
#include "core/device_interfaces.h"
#include "core/handle_manager.h"
#include "models/alder.h"
#include "models/birch.h"
#include "models/birchhd.h"
#include "models/cedar.h"
#include "models/sys_device.h"

#include <algorithm>
#include <cstring>

namespace korvo {

// modelIndex must be below kModelCount, because it indexes the model table directly.
const GUID &ModelDeviceType(uint32_t modelIndex) { return DeviceTypeOfModel(wire::kModels[modelIndex].code); }

namespace {

IUnknown *NewBuiltInDevice(const GUID &type) {
    // Both Birch types make the same class, with true passed for the no-thread type.
    if (type == KVDEVICE_BIRCH || type == KVDEVICE_BIRCH_NOTHREAD)
        return static_cast<IBaseDevice6 *>(new CDM642_Birch(type == KVDEVICE_BIRCH_NOTHREAD));
    if (type == KVDEVICE_ALDER) return static_cast<IBaseDevice6 *>(new CDM642_Alder);
    if (type == KVDEVICE_CEDAR) return static_cast<IBaseDevice6 *>(new CDM642_Cedar);
    if (type == KVDEVICE_BIRCHHD) return static_cast<IBaseDevice6 *>(new CDM642_BirchHD);
    if (type == KVDEVICE_SYSTEM) return static_cast<IBaseDevice2 *>(new CSysDevice);
    return nullptr;
}

}  // namespace

HRESULT CreateDeviceObject(const GUID &type, IUnknown **object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (type == KVDEVICE_ANY) {
        for (uint32_t i = 0; i < kModelCount; ++i) {
            KvDeviceRecord record{};
            // Each probe makes and discards a device. For example, with no boards on models 0 and
            // 1 and two on model 2, model 2's type is created.
            if (DescribeModel(i, record) && record.boardCount > 0) return CreateDeviceObject(record.deviceType, object);
        }
        return E_FAIL;
    }
    IUnknown *device;
    try {
        device = NewBuiltInDevice(type);
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    if (!device) return DeviceHandlers().CreateDevice(type, object);
    return device->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(object));
}

bool DescribeModel(uint32_t modelIndex, KvDeviceRecord &record) {
    KvHandle handle = CreateDeviceHandle(ModelDeviceType(modelIndex));
    auto device = InterfaceFromHandle<IBaseDevice>(handle, IID_IBaseDevice);
    if (!device) {
        HandleTable().DestroyHandle(handle);
        return false;
    }
    KvDeviceInfo info{};
    device->GetDeviceInfo(&info);
    // The interface reference is dropped before its handle is destroyed.
    device.reset();
    HandleTable().DestroyHandle(handle);
    std::memset(&record, 0, sizeof record);
    record.deviceType = ModelDeviceType(modelIndex);
    std::copy_n(info.name, 128, record.name);
    // The last character is forced to 0 so that a name filling all 128 still ends.
    record.name[127] = 0;
    record.boardCount = info.boardCount;
    return true;
}

KvHandle CreateDeviceHandle(IUnknown *object) {
    if (!object) return 0;
    std::unique_ptr<SourceTable> sources;
    try {
        sources = SourceTable::Build(object);
    } catch (...) {
        // The object came with its reference, so when the source table cannot be built that
        // reference is released here instead of being leaked.
        object->Release();
        return 0;
    }
    return HandleTable().AddHandle(object, std::move(sources));
}

KvHandle CreateDeviceHandle(const GUID &type) {
    IUnknown *object = nullptr;
    if (Failed(CreateDeviceObject(type, &object))) return 0;
    return CreateDeviceHandle(object);
}

}  // namespace korvo
