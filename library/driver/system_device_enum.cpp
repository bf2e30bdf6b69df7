/*
 * Implements the system device enumerator locally. CoCreateInstance creates only the enumerator,
 * which lists the runtime's kernel-streaming filter endpoints for the capture category as
 * monikers. Each moniker names its endpoint in a device-path display name, and binding it opens
 * the endpoint as a device file wrapped in a filter object. The filter answers IBaseFilter and
 * IKsObject, and its object handle carries the open device and the control entry the proxy calls.
 */
#include "driver/system_device_enum.h"

#include "core/com_object.h"
#include "platform/device_io.h"

#include <korvo_wire/kernel_streaming.h>

#include <cstring>
#include <memory>
#include <vector>

namespace korvo {
namespace {

// The error for any class other than the device enumerator.
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);

// The filter's kernel object. Property requests leave the driver the caller's data buffer
// to read and write in place, so the frame carries the buffer's contents after the input and
// brings the buffer back.
struct FilterHandle : KsFilterHandle {
    // The device is held through a shared pointer, so a channel that copies it keeps the device
    // open beyond the filter.
    explicit FilterHandle(std::unique_ptr<platform::DeviceFile> file) {
        device = std::move(file);
        deviceIoControl = &FilterHandle::Control;
    }

    static uint32_t Control(KsObjectHandle *self, uint32_t ioControl, const void *input, uint32_t inputLength,
                            void *output, uint32_t outputLength, uint32_t *bytesReturned) {
        auto *handle = static_cast<FilterHandle *>(self);
        // Frame layout is the input bytes, then the output buffer's current contents. A 24-byte
        // property with an 8-byte buffer gives a 32-byte frame, and the reply lands back in
        // output.
        std::vector<uint8_t> frame(size_t(inputLength) + outputLength);
        if (inputLength) std::memcpy(frame.data(), input, inputLength);
        if (outputLength) std::memcpy(frame.data() + inputLength, output, outputLength);
        return handle->device->Control(ioControl, frame.data(), uint32_t(frame.size()), output, outputLength,
                                       bytesReturned);
    }
};

class KsFilter final
    : public ComObject<Implements<IBaseFilter, IID_IBaseFilter>, Implements<IKsObject, IID_IKsObject>> {
public:
    explicit KsFilter(std::unique_ptr<platform::DeviceFile> device) : handle_(std::move(device)) {}
    // The handle lives inside the filter object, so it is valid only as long as the filter is.
    void *KsGetObjectHandle() override { return static_cast<KsObjectHandle *>(&handle_); }

private:
    FilterHandle handle_;
};

class DeviceMoniker final : public ComObject<Implements<IMoniker, IID_IMoniker>> {
public:
    explicit DeviceMoniker(platform::KsFilterEndpoint filter) : filter_(std::move(filter)) {}

    HRESULT BindToObject(const GUID &iid, void **object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // Every bind opens the endpoint again, so each bound filter has its own device file.
        auto device = platform::DeviceFile::Open(filter_.endpoint);
        if (!device) return E_FAIL;
        ComPtr<KsFilter> filter = ComPtr<KsFilter>::Share(new KsFilter(std::move(device)));
        return filter->QueryInterface(iid, object);
    }

    // The display name uses a device-path layout built from the endpoint's instance text, which is
    // where FindKsMoniker looks for the board prefix.
    HRESULT GetDisplayName(std::string *displayName) override {
        if (!displayName) return E_POINTER;
        *displayName = std::string("@device:pnp:\\\\?\\") + filter_.instance + "#" + wire::kKsCategoryText + "\\global";
        return S_OK;
    }

private:
    platform::KsFilterEndpoint filter_;
};

class MonikerEnumerator final : public ComObject<Implements<IEnumMoniker, IID_IEnumMoniker>> {
public:
    explicit MonikerEnumerator(std::vector<platform::KsFilterEndpoint> filters) : filters_(std::move(filters)) {}

    HRESULT Next(uint32_t count, IMoniker **monikers, uint32_t *fetched) override {
        if (!monikers) return E_POINTER;
        uint32_t given = 0;
        // The position persists across calls. Once the list is exhausted, Next fetches zero and
        // returns S_FALSE.
        for (; given < count && next_ < filters_.size(); ++given, ++next_)
            monikers[given] = ComPtr<IMoniker>::Share(new DeviceMoniker(filters_[next_])).detach();
        if (fetched) *fetched = given;
        // With one filter left and count 2, one moniker is handed out and S_FALSE is returned.
        return given == count ? S_OK : S_FALSE;
    }

private:
    std::vector<platform::KsFilterEndpoint> filters_;
    size_t next_ = 0;
};

class SystemDeviceEnumerator final : public ComObject<Implements<ICreateDevEnum, IID_ICreateDevEnum>> {
public:
    HRESULT CreateClassEnumerator(const GUID &category, IEnumMoniker **enumerator, uint32_t) override {
        if (!enumerator) return E_POINTER;
        *enumerator = nullptr;
        // The runtime directory holds capture filters only.
        std::vector<platform::KsFilterEndpoint> filters;
        // Any other category gives an empty list and so S_FALSE.
        if (category == KSCATEGORY_CAPTURE) filters = platform::KsFilterEndpoints();
        if (filters.empty()) return S_FALSE;
        *enumerator = ComPtr<IEnumMoniker>::Share(new MonikerEnumerator(std::move(filters))).detach();
        return S_OK;
    }
};

}  // namespace

HRESULT CoCreateInstance(const GUID &clsid, const GUID &iid, void **object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_SystemDeviceEnum)) return REGDB_E_CLASSNOTREG;
    ComPtr<ICreateDevEnum> enumerator = ComPtr<ICreateDevEnum>::Share(new SystemDeviceEnumerator);
    // QueryInterface decides whether iid is answered. The local reference is released on return,
    // leaving only the caller's.
    return enumerator->QueryInterface(iid, object);
}

}  // namespace korvo
