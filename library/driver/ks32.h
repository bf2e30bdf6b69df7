// Channel to the 32-bit driver through the kernel-streaming proxy: always through the mapped
// windows, named values in the filter's own record, no common buffers or page locks.
#pragma once

#include "driver/ks_channel.h"

#include <korvo_wire/requests.h>

namespace korvo {

class CDM642Ks final : public CDM642KsChannel {
public:
    CDM642Ks();
    ~CDM642Ks() override;

    HRESULT Open(uint32_t boardIndex) override;
    HRESULT Close() override;
    HRESULT Probe() override;
    HRESULT SetInterruptEvent(int eventHandle, uint32_t enable) override;
    HRESULT GetCommonBuffers(uint32_t *, void **, uint32_t *, uint32_t *) override { return E_NOTIMPL; }
    HRESULT SetValue(const char16_t *name, uint32_t type, const void *data, uint32_t size) override;
    HRESULT GetValue(const char16_t *name, uint32_t *type, void *data, uint32_t *size) override;

private:
    wire::WindowMapping32 mapping_{};
};

}  // namespace korvo
