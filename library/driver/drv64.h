// Channel to the 64-bit driver through device I/O control: windows are always mapped.
#pragma once

#include "driver/drv_base.h"

#include <korvo_wire/requests.h>

namespace korvo {

// Its Open fails unless the driver maps both windows, so register and memory access always go
// through the base class's windows.
class CDM642Drv64 final : public CDM642DrvBase {
public:
    ~CDM642Drv64() override;

    HRESULT Open(uint32_t boardIndex) override;
    HRESULT Close() override;
    HRESULT Probe() override;
    HRESULT SetInterruptEvent(int eventHandle, uint32_t enable) override;
    HRESULT GetCommonBuffers(uint32_t *physical, void **user, uint32_t *length, uint32_t *count) override;
    HRESULT DeviceControl(uint32_t code, void *buffer, uint32_t *size) override;

    HRESULT SetValue(const char16_t *name, uint32_t type, const void *data, uint32_t size) override;
    HRESULT GetValue(const char16_t *name, uint32_t *type, void *data, uint32_t *size) override;

private:
    // Sends both lock and unlock records, so that the base class's page locks work on this
    // channel.
    HRESULT PageLockRequest(bool lock, wire::PageLockRecord &record) override;

    // Holds the driver's answer to the map request, so Close can ask for the unmap and unmap each
    // view. It is zeroed afterwards.
    wire::WindowMapping64 mapping_{};
};

}  // namespace korvo
