#include "models/sys_device.h"

#include <cstring>

namespace korvo {

HRESULT CSysDevice::QueryInterface(const GUID &iid, void **object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IBaseDevice || iid == IID_IBaseDevice2) {
        AddRef();
        *object = static_cast<IBaseDevice2 *>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

uint32_t CSysDevice::Release() {
    uint32_t count = refs_.Decrement();
    if (count == 0) delete this;
    return count;
}

HRESULT CSysDevice::GetDeviceInfo(KvDeviceInfo *info) {
    if (!info) return E_POINTER;
    std::memset(info, 0, sizeof *info);
    info->deviceType = KVDEVICE_SYSTEM;
    info->boardCount = 1;
    return S_OK;
}

}  // namespace korvo
