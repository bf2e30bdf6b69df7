/*
 * Implements the 64-bit channel over the same proxy route. Open connects with tracing and maps the
 * windows, whose record also carries one common buffer. Close releases page locks, that buffer's
 * view and the windows before disconnecting. Named values go through the shared named-value
 * helpers as device controls, which reach the driver as properties of the 64-bit set.
 * PageLockRequest answers with lock or unlock properties.
 */
#include "driver/ks64.h"

#include "core/debug_print.h"
#include "driver/named_value.h"

#include <korvo_wire/kernel_streaming.h>

namespace korvo {

CDM642Ks64::CDM642Ks64() : CDM642KsChannel(wire::kKsPropertySet64) {}

CDM642Ks64::~CDM642Ks64() { Close(); }

HRESULT CDM642Ks64::Probe() {
    // Probe connects to board 0, asks the probe property, then disconnects on every path. Any
    // failure on the way is reported as E_FAIL.
    HRESULT hr = Connect(0, true);
    if (Succeeded(hr)) {
        uint32_t answer = 0;
        hr = SendProperty(wire::kKsPropertyProbe, &answer, sizeof answer);
    }
    Disconnect();
    return Succeeded(hr) ? S_OK : E_FAIL;
}

HRESULT CDM642Ks64::Open(uint32_t boardIndex) {
    if (Connected()) return S_OK;
    // A failed connect is reported as E_FAIL rather than the underlying code. Disconnect drops a
    // proxy that was loaded along the way.
    if (HRESULT hr = Connect(boardIndex, true); Failed(hr)) {
        Disconnect();
        return E_FAIL;
    }
    HRESULT hr = MapWindows(mapping_);
    DebugPrint("KsSynchronousDeviceControl returned %08x\n", unsigned(hr));
    if (Failed(hr)) {
        mapping_ = {};
        Disconnect();
    }
    return hr;
}

HRESULT CDM642Ks64::Close() {
    if (!Connected()) return S_OK;
    // Page locks and the common buffer's view are released while the device is still held, and
    // before UnmapWindows clears the mapping that records the buffer's address.
    UnlockAllPagedBuffers();
    if (mapping_.commonBufferUser) device_->UnmapView(reinterpret_cast<void *>(mapping_.commonBufferUser));
    UnmapWindows(mapping_);
    Disconnect();
    return S_OK;
}

HRESULT CDM642Ks64::SetInterruptEvent(int eventHandle, uint32_t enable) {
    wire::EventRecord64 record{};
    record.eventHandle = eventHandle;
    record.enable = int32_t(enable);
    return SendProperty(wire::kKsPropertySetEvent, &record, sizeof record);
}

HRESULT CDM642Ks64::GetCommonBuffers(uint32_t *physical, void **user, uint32_t *length, uint32_t *count) {
    if (!physical || !user || !length || !count) return E_POINTER;
    // Before a successful map the record holds no buffer to answer.
    if (!mapping_.commonBufferUser || *count < 1) return E_FAIL;
    // There is only one common buffer. Its physical address is narrowed to 32 bits, and *count is
    // set to 1 whatever capacity the caller gave.
    physical[0] = uint32_t(mapping_.commonBufferPhysical);
    user[0] = reinterpret_cast<void *>(mapping_.commonBufferUser);
    length[0] = mapping_.commonBufferLength;
    *count = 1;
    return S_OK;
}

HRESULT CDM642Ks64::SetValue(const char16_t *name, uint32_t type, const void *data, uint32_t size) {
    // DeviceControl turns the helper's control code into this set's property id.
    return SetValueThroughControl(*this, name, type, data, size);
}

HRESULT CDM642Ks64::GetValue(const char16_t *name, uint32_t *type, void *data, uint32_t *size) {
    return GetValueThroughControl(*this, name, type, data, size);
}

HRESULT CDM642Ks64::PageLockRequest(bool lock, wire::PageLockRecord &record) {
    return SendProperty(lock ? wire::kKsPropertyLockPages : wire::kKsPropertyUnlockPages, &record, sizeof record);
}

}  // namespace korvo
