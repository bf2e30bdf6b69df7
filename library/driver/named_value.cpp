/*
 * Builds the 64-bit driver's named-value record and sends value requests in it through any
 * channel's DeviceControl. A record is a zeroed header of wire::kValueRecordHeader bytes, with the
 * name at its start and the 4-byte type in its last four bytes, followed by the data. Get sends
 * the caller's capacity as data space and takes back whatever length the driver returns.
 */
#include "driver/named_value.h"

#include <korvo_wire/requests.h>

#include <cstring>
#include <new>
#include <string_view>

namespace korvo {

HRESULT BuildNamedValueRecord(const char16_t *name, uint32_t type, uint32_t dataSize, std::vector<uint8_t> &record) {
    if (!name) return E_POINTER;
    std::u16string_view text(name);
    // The name must leave at least one zero character; the header's zero fill supplies the
    // terminator.
    if (text.size() >= wire::kValueNameCharacters) return E_INVALIDARG;
    try {
        record.assign(wire::kValueRecordHeader + size_t(dataSize), 0);
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(record.data(), text.data(), text.size() * sizeof(char16_t));
    // The type fills the header's last four bytes, copied in host byte order.
    std::memcpy(record.data() + wire::kValueRecordHeader - 4, &type, 4);
    return S_OK;
}

HRESULT SetValueThroughControl(IKernelInterface &channel, const char16_t *name, uint32_t type, const void *data,
                               uint32_t size) {
    std::vector<uint8_t> record;
    if (HRESULT hr = BuildNamedValueRecord(name, type, size, record); Failed(hr)) return hr;
    if (size) std::memcpy(record.data() + wire::kValueRecordHeader, data, size);
    uint32_t length = uint32_t(record.size());
    // Any channel failure becomes E_FAIL, so the driver's own code is not passed on.
    return Succeeded(channel.DeviceControl(wire::IOCTL_DM642_SET_VALUE, record.data(), &length)) ? S_OK : E_FAIL;
}

HRESULT GetValueThroughControl(IKernelInterface &channel, const char16_t *name, uint32_t *type, void *data,
                               uint32_t *size) {
    if (!size) return E_POINTER;
    std::vector<uint8_t> record;
    // The record is sized for *size data bytes, so the driver can return up to the caller's
    // capacity.
    if (HRESULT hr = BuildNamedValueRecord(name, 0, *size, record); Failed(hr)) return hr;
    uint32_t returned = uint32_t(record.size());
    if (Failed(channel.DeviceControl(wire::IOCTL_DM642_GET_VALUE, record.data(), &returned)) ||
        returned < wire::kValueRecordHeader)
        return E_FAIL;
    if (type) std::memcpy(type, record.data() + wire::kValueRecordHeader - 4, 4);
    // The data length is whatever came back beyond the header: returning the header plus 6 bytes
    // gives a length of 6.
    uint32_t dataLength = returned - wire::kValueRecordHeader;
    if (dataLength) std::memcpy(data, record.data() + wire::kValueRecordHeader, dataLength);
    *size = dataLength;
    return S_OK;
}

}  // namespace korvo
