// A device handler module: creates its own device object for one device type.
#include "core/device_interfaces.h"

#include <cstring>

namespace {

using namespace korvo;

// The one device type this module serves; a request for any other type gets E_FAIL in status.
constexpr GUID kOwnDeviceType = {0x0C0FFEE0, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33, 0x44}};

// Counters shared by every OwnDevice object, read by a test through HandlerCounts.
int opens = 0;
int closes = 0;
int lastIndex = -1;

class OwnDevice final : public IBaseDevice2 {
public:
    HRESULT QueryInterface(const GUID &iid, void **object) override {
        // All three interfaces are this same object, and the caller gets a reference of its own.
        if (iid == IID_IUnknown || iid == IID_IBaseDevice || iid == IID_IBaseDevice2) {
            *object = static_cast<IBaseDevice2 *>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // refs_ starts at zero, so the reference handed out by QueryInterface keeps the object alive,
    // and the Release that brings it back to zero deletes it.
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        uint32_t count = --refs_;
        if (!count) delete this;
        return count;
    }
    HRESULT Open(int32_t index) override {
        ++opens;
        lastIndex = index;
        return S_OK;
    }
    HRESULT Close() override {
        ++closes;
        return S_OK;
    }
    HRESULT CreatePipe(const GUID &, IUnknown **) override { return E_NOTIMPL; }
    HRESULT Capture(int32_t) override { return S_OK; }
    HRESULT GetDeviceInfo(KvDeviceInfo *info) override {
        std::memset(info, 0, sizeof *info);
        info->deviceType = kOwnDeviceType;
        return S_OK;
    }
    HRESULT SetSourceParams(const void *) override { return E_NOTIMPL; }
    HRESULT SetInputAdjustment(const GUID &, int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT GetInputAdjustment(const GUID &, int32_t, int32_t *) override { return E_NOTIMPL; }
    HRESULT EnumSources(int32_t *, SourceRecord *) override { return E_NOTIMPL; }

private:
    uint32_t refs_ = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT kvModFxn(const GUID *operation, const void *input,
                                                                   uint32_t inputSize, void *output,
                                                                   uint32_t *outputSize, HRESULT *status) {
    // Input is 32 bytes: the wanted interface at offset 0 and the device type at offset 16. The
    // return value says whether the request was understood, and *status says whether a device was
    // made.
    if (!(*operation == KVMOD_CREATE_DEVICE) || inputSize != 32 || !output || !outputSize ||
        *outputSize < sizeof(void *))
        return E_FAIL;
    GUID wanted, type;
    std::memcpy(&wanted, input, sizeof wanted);
    std::memcpy(&type, static_cast<const char *>(input) + 16, sizeof type);
    // A foreign type is still a handled call: S_OK is returned, and the failure goes in *status.
    if (!(type == kOwnDeviceType)) {
        *status = E_FAIL;
        return S_OK;
    }
    auto *device = new OwnDevice;
    *status = device->QueryInterface(wanted, static_cast<void **>(output));
    return S_OK;
}

// Copies the counters out for a test, and all three pointers must be valid.
extern "C" __attribute__((visibility("default"))) void HandlerCounts(int *openCount, int *closeCount, int *index) {
    *openCount = opens;
    *closeCount = closes;
    *index = lastIndex;
}
