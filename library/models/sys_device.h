// CSysDevice: the system pseudo device. It opens and closes without hardware and says
// little of itself.
#pragma once

#include "core/com_object.h"
#include "core/device_interfaces.h"

namespace korvo {

class CSysDevice final : public ComObject<Implements<IBaseDevice2, IID_IBaseDevice, IID_IBaseDevice2>> {
public:
    HRESULT Open(int32_t) override { return S_OK; }
    HRESULT Close() override { return S_OK; }
    HRESULT CreatePipe(const GUID &, IUnknown **) override { return E_NOTIMPL; }
    HRESULT Capture(int32_t) override { return E_NOTIMPL; }
    HRESULT GetDeviceInfo(KvDeviceInfo *info) override;
    HRESULT SetSourceParams(const void *) override { return E_NOTIMPL; }
    HRESULT SetInputAdjustment(const GUID &, int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT GetInputAdjustment(const GUID &, int32_t, int32_t *) override { return E_NOTIMPL; }
    HRESULT EnumSources(int32_t *, SourceRecord *) override { return E_NOTIMPL; }

private:
};

}  // namespace korvo
