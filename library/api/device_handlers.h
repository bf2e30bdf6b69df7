// Device handler modules: libraries an application registers that can create device
// objects for device types of their own, through their "kvModFxn" entry.
#pragma once

#include "core/com.h"
#include "platform/dynamic_library.h"

#include <memory>
#include <vector>

namespace korvo {

class DeviceHandlerRegistry {
public:
    // Loads the module and keeps it when it has the entry; E_FAIL otherwise.
    HRESULT Register(const std::string &modulePath);
    // Asks each handler in registration order; the first that succeeds made the object.
    HRESULT CreateDevice(const GUID &type, IUnknown **object);

private:
    struct Handler {
        std::unique_ptr<platform::DynamicLibrary> module;
        KvModFxn entry;
    };
    std::vector<Handler> handlers_;
};

// The registry of this process.
DeviceHandlerRegistry &DeviceHandlers();

}  // namespace korvo
