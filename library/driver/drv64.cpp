#include "driver/drv64.h"

#include "driver/named_value.h"

#include <cstring>
#include <vector>

namespace korvo {

CDM642Drv64::~CDM642Drv64() { Close(); }

HRESULT CDM642Drv64::Probe() {
    auto device = OpenBoardDevice(0);
    if (!device) return E_FAIL;
    wire::QueryVersionRecord query{};
    query.version = 2;
    return device->Control(wire::IOCTL_DM642_QUERY_VERSION, &query, sizeof query, &query, sizeof query) == 0 ? S_OK
                                                                                                             : E_FAIL;
}

HRESULT CDM642Drv64::Open(uint32_t boardIndex) {
    if (device_) return S_OK;
    device_ = OpenBoardDevice(boardIndex);
    if (!device_) return E_FAIL;
    wire::WindowMapping64 mapping{};
    if (device_->Control(wire::IOCTL_DM642_MAP_WINDOWS64, nullptr, 0, &mapping, sizeof mapping) != 0 ||
        !mapping.registerWindow || !mapping.memoryWindow) {
        device_.reset();
        return E_FAIL;
    }
    mapping_ = mapping;
    SetWindows(reinterpret_cast<void *>(mapping.registerWindow), reinterpret_cast<void *>(mapping.memoryWindow));
    return S_OK;
}

HRESULT CDM642Drv64::Close() {
    if (!device_) return S_OK;
    while (true) {
        uint64_t handle;
        {
            platform::MutexLock guard(windowLock_);
            if (lockedBuffers_.empty()) break;
            handle = lockedBuffers_.begin()->first;
        }
        if (Failed(UnlockPagedBuffer(handle))) {
            platform::MutexLock guard(windowLock_);
            lockedBuffers_.erase(handle);
        }
    }
    if (mapping_.memoryWindow) {
        device_->Control(wire::IOCTL_DM642_UNMAP_WINDOWS, &mapping_, sizeof mapping_, nullptr, 0);
        for (uint64_t address : {mapping_.registerWindow, mapping_.memoryWindow, mapping_.commonBufferUser})
            if (address) device_->UnmapView(reinterpret_cast<void *>(address));
        mapping_ = {};
    }
    ForgetWindows();
    device_.reset();
    return S_OK;
}

HRESULT CDM642Drv64::SetInterruptEvent(int eventHandle, uint32_t enable) {
    if (!device_) return E_FAIL;
    wire::EventRecord64 record{};
    record.eventHandle = eventHandle;
    record.enable = int32_t(enable);
    int descriptors[] = {eventHandle};
    return device_->Control(wire::IOCTL_DM642_SET_EVENT64, &record, sizeof record, nullptr, 0, nullptr, descriptors) ==
                   0
               ? S_OK
               : E_FAIL;
}

HRESULT CDM642Drv64::GetCommonBuffers(uint32_t *physical, void **user, uint32_t *length, uint32_t *count) {
    if (!physical || !user || !length || !count) return E_POINTER;
    if (!device_ || *count < 1) return E_FAIL;
    physical[0] = uint32_t(mapping_.commonBufferPhysical);
    user[0] = reinterpret_cast<void *>(mapping_.commonBufferUser);
    length[0] = mapping_.commonBufferLength;
    *count = 1;
    return S_OK;
}

HRESULT CDM642Drv64::DeviceControl(uint32_t code, void *buffer, uint32_t *size) {
    if (!size) return E_POINTER;
    if (!device_) return E_FAIL;
    uint32_t returned = 0;
    uint32_t error = device_->Control(code, buffer, *size, buffer, *size, &returned);
    *size = returned;
    return error == 0 ? S_OK : E_FAIL;
}

HRESULT CDM642Drv64::SetDwordValue(const char16_t *name, uint32_t value) {
    return SetValue(name, wire::kValueTypeDword, &value, sizeof value);
}

HRESULT CDM642Drv64::GetDwordValue(const char16_t *name, uint32_t *value) {
    uint32_t size = sizeof *value;
    return GetValue(name, nullptr, value, &size);
}

HRESULT CDM642Drv64::SetValue(const char16_t *name, uint32_t type, const void *data, uint32_t size) {
    if (!device_) return E_FAIL;
    std::vector<uint8_t> record;
    if (HRESULT hr = BuildNamedValueRecord(name, type, size, record); Failed(hr)) return hr;
    if (size) std::memcpy(record.data() + wire::kValueRecordHeader, data, size);
    return device_->Control(wire::IOCTL_DM642_SET_VALUE, record.data(), uint32_t(record.size()), nullptr, 0) == 0
               ? S_OK
               : E_FAIL;
}

HRESULT CDM642Drv64::GetValue(const char16_t *name, uint32_t *type, void *data, uint32_t *size) {
    if (!size) return E_POINTER;
    if (!device_) return E_FAIL;
    std::vector<uint8_t> record;
    if (HRESULT hr = BuildNamedValueRecord(name, 0, *size, record); Failed(hr)) return hr;
    uint32_t returned = 0;
    if (device_->Control(wire::IOCTL_DM642_GET_VALUE, record.data(), uint32_t(record.size()), record.data(),
                         uint32_t(record.size()), &returned) != 0 ||
        returned < wire::kValueRecordHeader)
        return E_FAIL;
    if (type) std::memcpy(type, record.data() + wire::kValueRecordHeader - 4, 4);
    uint32_t dataLength = returned - wire::kValueRecordHeader;
    if (dataLength) std::memcpy(data, record.data() + wire::kValueRecordHeader, dataLength);
    *size = dataLength;
    return S_OK;
}

HRESULT CDM642Drv64::LockPagedBuffer(void *buffer, uint32_t length, uint64_t *handle, uint32_t *firstPageBytes,
                                     uint32_t *pageSize, uint32_t *pageCount) {
    if (!handle || !firstPageBytes || !pageSize || !pageCount) return E_POINTER;
    if (!device_) return E_FAIL;
    wire::PageLockRecord record{};
    record.userAddress = reinterpret_cast<uintptr_t>(buffer);
    record.length = length;
    if (device_->Control(wire::IOCTL_DM642_LOCK_PAGES, &record, sizeof record, &record, sizeof record) != 0)
        return E_FAIL;
    if (record.failed) {
        UnlockPagedBuffer(record.handle);
        return E_FAIL;
    }
    // The driver wrote page frame numbers into the buffer; turn them into bus addresses.
    // The first one is the address of the buffer's first byte: its offset in the page comes
    // from the address itself (the first-page bytes are fewer when the buffer ends there).
    auto *frames = static_cast<uint32_t *>(buffer);
    if (record.pageCount) {
        frames[0] = frames[0] * record.pageSize + uint32_t(record.userAddress % record.pageSize);
        for (uint32_t i = 1; i < record.pageCount; ++i) frames[i] *= record.pageSize;
    }
    *handle = record.handle;
    *firstPageBytes = record.firstPageBytes;
    *pageSize = record.pageSize;
    *pageCount = record.pageCount;
    platform::MutexLock guard(windowLock_);
    lockedBuffers_[record.handle] = record;
    return S_OK;
}

HRESULT CDM642Drv64::UnlockPagedBuffer(uint64_t handle) {
    if (!device_) return E_FAIL;
    uint64_t request[8] = {handle};
    if (device_->Control(wire::IOCTL_DM642_UNLOCK_PAGES, request, sizeof request, request, sizeof request) != 0)
        return E_FAIL;
    platform::MutexLock guard(windowLock_);
    lockedBuffers_.erase(handle);
    return S_OK;
}

}  // namespace korvo
