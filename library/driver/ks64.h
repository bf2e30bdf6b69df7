// Channel to the 64-bit driver through the kernel-streaming proxy: the 64-bit driver's
// records, each request a property of its set.
#pragma once

#include "driver/ks_channel.h"

#include <korvo_wire/requests.h>

namespace korvo {

class CDM642Ks64 final : public CDM642KsChannel {
public:
    CDM642Ks64();
    ~CDM642Ks64() override;

    HRESULT Open(uint32_t boardIndex) override;
    HRESULT Close() override;
    HRESULT Probe() override;
    HRESULT SetInterruptEvent(int eventHandle, uint32_t enable) override;
    HRESULT GetCommonBuffers(uint32_t *physical, void **user, uint32_t *length, uint32_t *count) override;
    HRESULT SetValue(const char16_t *name, uint32_t type, const void *data, uint32_t size) override;
    HRESULT GetValue(const char16_t *name, uint32_t *type, void *data, uint32_t *size) override;

private:
    HRESULT PageLockRequest(bool lock, wire::PageLockRecord &record) override;

    wire::WindowMapping64 mapping_{};
};

}  // namespace korvo
