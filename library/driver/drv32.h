// Channel to the 32-bit driver through device I/O control: uses the mapped windows when
// the driver offers them, and memory and register requests otherwise.
#pragma once

#include "driver/drv_base.h"

#include <korvo_wire/requests.h>

namespace korvo {

class CDM642Drv final : public CDM642DrvBase {
public:
    ~CDM642Drv() override;

    HRESULT Open(uint32_t boardIndex) override;
    HRESULT Close() override;
    HRESULT Probe() override;
    HRESULT ReadMemory(uint32_t dspAddress, void *destination, uint32_t length) override;
    HRESULT WriteMemory(uint32_t dspAddress, const void *source, uint32_t length) override;
    HRESULT ReadRegister(uint32_t dspAddress, uint32_t *value) override;
    HRESULT WriteRegister(uint32_t dspAddress, uint32_t value) override;
    HRESULT SetInterruptEvent(int eventHandle, uint32_t enable) override;
    HRESULT GetCommonBuffers(uint32_t *physical, void **user, uint32_t *length, uint32_t *count) override;
    HRESULT DeviceControl(uint32_t code, void *buffer, uint32_t *size) override;

    // The 32-bit driver knows no named values and no paged buffers.
    HRESULT SetDwordValue(const char16_t *, uint32_t) override { return E_NOTIMPL; }
    HRESULT SetValue(const char16_t *, uint32_t, const void *, uint32_t) override { return E_NOTIMPL; }
    HRESULT GetDwordValue(const char16_t *, uint32_t *) override { return E_NOTIMPL; }
    HRESULT GetValue(const char16_t *, uint32_t *, void *, uint32_t *) override { return E_NOTIMPL; }
    HRESULT LockPagedBuffer(void *, uint32_t, uint64_t *, uint32_t *, uint32_t *, uint32_t *) override {
        return E_NOTIMPL;
    }
    HRESULT UnlockPagedBuffer(uint64_t) override { return E_NOTIMPL; }

private:
    // One request under the I/O mutex; true on success.
    bool Request(uint32_t code, const void *input, uint32_t inputLength, void *output, uint32_t outputLength,
                 uint32_t *returned = nullptr, std::span<const int> descriptors = {}) EXCLUDES(ioLock_);
    template <typename Step>
    HRESULT Chunked(uint32_t dspAddress, uint32_t length, Step step);

    wire::WindowMapping32 mapping_{};
    bool useDspMapping_ = false;
    // The request path's requests go to the driver one at a time. A leaf but for the
    // device's own request and view locks.
    platform::Mutex ioLock_;
};

}  // namespace korvo
