// What both kernel-streaming channel classes share: the proxy loaded by name, the board's
// filter found through the system device enumerator, and every request sent as a property of
// the class's set through the proxy.
#pragma once

#include "driver/drv_base.h"
#include "driver/system_device_enum.h"
#include "platform/dynamic_library.h"

#include <ksproxy.h>

namespace korvo {

class CDM642KsChannel : public CDM642DrvBase {
public:
    // The caller's code is the property id; the buffer is the property's data.
    HRESULT DeviceControl(uint32_t code, void *buffer, uint32_t *size) override EXCLUDES(windowLock_);

protected:
    explicit CDM642KsChannel(const uint8_t (&propertySet)[16]) : propertySet_(propertySet) {}

    // Loads the proxy and binds the filter of board `index` (counted among the category's
    // boards only); `trace` prints each step's result.
    HRESULT Connect(uint32_t index, bool trace);
    // Releases the filter and the proxy.
    void Disconnect();
    bool Connected() const { return bool(ksObject_); }
    // One property request of the class's set; the proxy's result when it fails.
    HRESULT SendProperty(uint32_t id, void *data, uint32_t size, uint32_t *returned = nullptr) EXCLUDES(windowLock_);
    // Maps the windows with the record the driver filled.
    template <typename Mapping>
    HRESULT MapWindows(Mapping &mapping) {
        mapping = {};
        HRESULT hr = SendProperty(3, &mapping, sizeof mapping);
        if (Failed(hr)) return hr;
        if (!mapping.registerWindow || !mapping.memoryWindow) return E_FAIL;
        SetWindows(reinterpret_cast<void *>(uintptr_t(mapping.registerWindow)),
                   reinterpret_cast<void *>(uintptr_t(mapping.memoryWindow)));
        return S_OK;
    }
    // Sends the mapping record back, if the memory window was mapped, and drops the views.
    template <typename Mapping>
    void UnmapWindows(Mapping &mapping) {
        if (mapping.memoryWindow) {
            SendProperty(4, &mapping, sizeof mapping);
            for (uint64_t address : {uint64_t(mapping.registerWindow), uint64_t(mapping.memoryWindow)})
                if (address) device_->UnmapView(reinterpret_cast<void *>(uintptr_t(address)));
        }
        mapping = {};
        ForgetWindows();
    }

private:
    const uint8_t (&propertySet_)[16];
    std::unique_ptr<platform::DynamicLibrary> proxy_;
    KsSynchronousDeviceControlFunction synchronousDeviceControl_ = nullptr;
    ComPtr<IKsObject> ksObject_;
    void *objectHandle_ = nullptr;
};

// The moniker of board `index` of the capture category: the monikers whose display name
// carries the board's PCI identifier are the boards, counted from 0. E_FAIL when there are
// fewer.
HRESULT FindKsMoniker(uint32_t index, ComPtr<IMoniker> *moniker);

}  // namespace korvo
