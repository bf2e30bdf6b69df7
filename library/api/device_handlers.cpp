/*
 * Keeps each loaded device handler module with its kvModFxn entry, and asks the modules in
 * registration order to create a device object of a given type. The registry owns each module it
 * keeps together with that module's entry.
 */
#include "api/device_handlers.h"

#include <cstring>

namespace korvo {

HRESULT DeviceHandlerRegistry::Register(const std::string &modulePath) {
    auto module = platform::DynamicLibrary::Load(modulePath);
    if (!module) return E_FAIL;
    auto entry = reinterpret_cast<KvModFxn>(module->Symbol("kvModFxn"));
    if (!entry) return E_FAIL;  // the module is unloaded again
    handlers_.push_back({std::move(module), entry});
    return S_OK;
}

HRESULT DeviceHandlerRegistry::CreateDevice(const GUID &type, IUnknown **object) {
    // The request is IID_IUnknown followed by the device type, two GUIDs back to back.
    uint8_t request[32];
    std::memcpy(request, &IID_IUnknown, sizeof(GUID));
    std::memcpy(request + sizeof(GUID), &type, sizeof(GUID));
    for (const Handler &handler : handlers_) {
        IUnknown *created = nullptr;
        uint32_t outputSize = sizeof created;
        // status starts as E_FAIL, so a handler that never sets it counts as refusing.
        HRESULT status = E_FAIL;
        HRESULT hr = handler.entry(&KVMOD_CREATE_DEVICE, request, sizeof request, &created, &outputSize, &status);
        if (Succeeded(hr) && Succeeded(status) && created) {
            *object = created;
            return S_OK;
        }
    }
    return E_FAIL;
}

}  // namespace korvo
