/*
 * Shared connection and request path for the kernel-streaming channels. Connect loads the proxy
 * library, resolves its synchronous device-control entry, finds the board's moniker in the capture
 * category, binds its filter and keeps the filter's object handle and device. Disconnect releases
 * all of that. SendProperty frames each request as a property of the class's set and calls the
 * proxy under the window lock, and DeviceControl maps a control code onto it. Requests therefore
 * work only between a successful Connect and Disconnect.
 */
#include "driver/ks_channel.h"

#include "core/debug_print.h"

#include <korvo_wire/kernel_streaming.h>

#include <cstring>
#include <vector>

namespace korvo {

HRESULT FindKsMoniker(uint32_t index, ComPtr<IMoniker> *moniker) {
    ComPtr<ICreateDevEnum> devices;
    if (Failed(CoCreateInstance(CLSID_SystemDeviceEnum, IID_ICreateDevEnum, devices.put_void()))) return E_FAIL;
    ComPtr<IEnumMoniker> monikers;
    // A failure to create the enumerator, or a category with no devices (S_FALSE), ends the search
    // with E_FAIL.
    if (devices->CreateClassEnumerator(KSCATEGORY_CAPTURE, monikers.put(), 0) != S_OK) return E_FAIL;
    // A display name counts as a board when it contains this device-path prefix followed by the
    // board instance text. Other capture devices are skipped without being counted.
    const std::string boardPath = std::string("@device:pnp:\\\\?\\") + wire::kKsBoardInstancePrefix;
    uint32_t boards = 0;
    ComPtr<IMoniker> next;
    while (monikers->Next(1, next.put(), nullptr) == S_OK) {
        std::string name;
        if (Failed(next->GetDisplayName(&name)) || name.find(boardPath) == std::string::npos) continue;
        // The post-increment compares before counting. With index 1, the first matching moniker
        // sees 0 and is skipped; the second sees 1 and is returned.
        if (boards++ == index) {
            *moniker = std::move(next);
            return S_OK;
        }
    }
    return E_FAIL;
}

namespace {

// Moniker, then filter, then its IKsObject; the first failing step's code is returned unchanged.
HRESULT FindBoardFilter(uint32_t index, bool trace, ComPtr<IKsObject> *filter) {
    ComPtr<IMoniker> moniker;
    HRESULT hr = FindKsMoniker(index, &moniker);
    if (trace) DebugPrint("FindKsMoniker returned %08x\n", unsigned(hr));
    if (Failed(hr)) return hr;
    ComPtr<IBaseFilter> baseFilter;
    hr = moniker->BindToObject(IID_IBaseFilter, baseFilter.put_void());
    if (trace) DebugPrint("Moniker->BindToObject returned %08x\n", unsigned(hr));
    if (Failed(hr)) return hr;
    hr = baseFilter->QueryInterface(IID_IKsObject, filter->put_void());
    if (trace) DebugPrint("Filter->QueryInterface returned %08x\n", unsigned(hr));
    return hr;
}

}  // namespace

HRESULT CDM642KsChannel::Connect(uint32_t index, bool trace) {
    // A proxy is loaded only when none is held. If its entry fails to resolve, the proxy is
    // dropped below so the next Connect loads it again.
    if (!proxy_) {
        proxy_ = platform::DynamicLibrary::Load("ksproxy.ax");
        if (!proxy_) return E_FAIL;
        synchronousDeviceControl_ =
            reinterpret_cast<KsSynchronousDeviceControlFunction>(proxy_->Symbol("KsSynchronousDeviceControl"));
    }
    if (!synchronousDeviceControl_) {
        proxy_.reset();
        return E_FAIL;
    }
    ComPtr<IKsObject> filter;
    if (HRESULT hr = FindBoardFilter(index, trace, &filter); Failed(hr)) return hr;
    // The handle belongs to the filter and stays valid only while ksObject_ holds the filter,
    // which is why the filter is kept.
    objectHandle_ = filter->KsGetObjectHandle();
    if (trace) DebugPrint("m_Driver->KsGetObjectHandle() returned %08x\n", unsigned(uintptr_t(objectHandle_)));
    // With a null handle the proxy stays loaded but the object stays unconnected, since Connected
    // looks only at ksObject_.
    if (!objectHandle_) return E_FAIL;
    ksObject_ = std::move(filter);
    // The windows this channel maps are views of the filter's device: they follow the page
    // register through it, and its going away is the board's going away.
    device_ = static_cast<KsFilterHandle *>(objectHandle_)->device;
    return S_OK;
}

void CDM642KsChannel::Disconnect() {
    // Teardown order: the device first, then the handle and the filter that owned it, then the
    // entry point and the library it lives in.
    device_.reset();
    objectHandle_ = nullptr;
    ksObject_.reset();
    synchronousDeviceControl_ = nullptr;
    proxy_.reset();
}

HRESULT CDM642KsChannel::SendProperty(uint32_t id, void *data, uint32_t size, uint32_t *returned) {
    if (!Connected()) return E_FAIL;
    wire::KsProperty property{};
    std::memcpy(property.set, propertySet_, sizeof property.set);
    property.id = id;
    // Every request carries the get flag. The data buffer is passed as the output buffer, so
    // values being set travel in it too.
    property.flags = wire::kKsPropertyTypeGet;
    uint32_t bytes = 0;
    HRESULT hr;
    {
        // The lock is held only around the proxy call, serializing it with other holders of
        // windowLock_.
        platform::MutexLock guard(windowLock_);
        hr = synchronousDeviceControl_(objectHandle_, wire::IOCTL_KS_PROPERTY, &property, sizeof property, data, size,
                                       &bytes);
    }
    if (returned) *returned = bytes;
    // Success codes other than S_OK fold to S_OK; failure codes pass through.
    return Failed(hr) ? hr : S_OK;
}

HRESULT CDM642KsChannel::DeviceControl(uint32_t code, void *buffer, uint32_t *size) {
    if (!size) return E_POINTER;
    // *size is the buffer's length going in and the bytes returned coming out: a 64-byte request
    // that returns 16 leaves *size at 16.
    return SendProperty(code, buffer, *size, size);
}

}  // namespace korvo
