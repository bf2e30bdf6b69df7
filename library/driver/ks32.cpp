/*
 * Implements the 32-bit channel. Open connects to the board's filter and maps the register and
 * memory windows, and Close unmaps them and disconnects. Named values travel in the filter's
 * fixed-size value record, sent through the base class's property path, so every request needs a
 * successful Open first.
 */
#include "driver/ks32.h"

#include <korvo_wire/kernel_streaming.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace korvo {
namespace {

// The filter's value record with the name filled in; E_INVALIDARG for a name or data too
// long for its field.
HRESULT ValueRecord(const char16_t *name, uint32_t dataLength, wire::KsValueRecord &record) {
    if (!name) return E_POINTER;
    std::u16string_view text(name);
    // The name needs room for a terminator. With a field of N characters the longest name accepted
    // has N-1, and the zeroing below leaves the character after it zero.
    if (text.size() >= wire::kKsValueNameCharacters || dataLength > wire::kKsValueDataBytes) return E_INVALIDARG;
    record = {};
    record.dataLength = dataLength;
    std::copy(text.begin(), text.end(), record.name);
    return S_OK;
}

}  // namespace

CDM642Ks::CDM642Ks() : CDM642KsChannel(wire::kKsPropertySet32) {}

// Close does nothing when not connected, so destroying an unopened channel is harmless.
CDM642Ks::~CDM642Ks() { Close(); }

HRESULT CDM642Ks::Probe() {
    ComPtr<IMoniker> moniker;
    // Probe only checks that the capture category lists a first board. It binds no filter and
    // loads no proxy.
    return FindKsMoniker(0, &moniker);
}

HRESULT CDM642Ks::Open(uint32_t boardIndex) {
    // A second Open keeps the existing connection, even when it asks for another board index.
    if (Connected()) return S_OK;
    HRESULT hr = Connect(boardIndex, false);
    if (Succeeded(hr)) hr = MapWindows(mapping_);
    // A failed connect or map leaves the object disconnected with an empty mapping, so a later
    // Open starts from scratch.
    if (Failed(hr)) {
        mapping_ = {};
        Disconnect();
    }
    return hr;
}

HRESULT CDM642Ks::Close() {
    if (!Connected()) return S_OK;
    // Unmapping needs the connection for its property request and the device's views, so it runs
    // before Disconnect.
    UnmapWindows(mapping_);
    Disconnect();
    return S_OK;
}

HRESULT CDM642Ks::SetInterruptEvent(int eventHandle, uint32_t enable) {
    wire::EventRecord32 record{uint32_t(eventHandle), enable};
    return SendProperty(wire::kKsPropertySetEvent, &record, sizeof record);
}

HRESULT CDM642Ks::SetValue(const char16_t *name, uint32_t type, const void *data, uint32_t size) {
    // Zero bytes may come with a null pointer; any other size needs data.
    if (size && !data) return E_POINTER;
    wire::KsValueRecord record;
    // ValueRecord rejects data larger than the record's field, so the memcpy below stays inside
    // record.data.
    if (HRESULT hr = ValueRecord(name, size, record); Failed(hr)) return hr;
    record.type = type;
    if (size) std::memcpy(record.data, data, size);
    uint32_t length = sizeof record;
    // The whole record goes out whatever the size; dataLength tells the driver how many data bytes
    // count.
    return DeviceControl(wire::kKsPropertySetValue, &record, &length);
}

HRESULT CDM642Ks::GetValue(const char16_t *name, uint32_t *type, void *data, uint32_t *size) {
    if (!size) return E_POINTER;
    wire::KsValueRecord record;
    if (HRESULT hr = ValueRecord(name, 0, record); Failed(hr)) return hr;
    uint32_t length = sizeof record;
    if (HRESULT hr = DeviceControl(wire::kKsPropertyGetValue, &record, &length); Failed(hr)) return hr;
    if (type) *type = record.type;
    // If the caller's buffer holds 8 bytes and the driver reports 20, 8 bytes are copied and *size
    // becomes 20, so the caller learns the full length.
    uint32_t returned = std::min(record.dataLength, wire::kKsValueDataBytes);
    if (data) std::memcpy(data, record.data, std::min(*size, returned));
    *size = returned;
    return S_OK;
}

}  // namespace korvo
