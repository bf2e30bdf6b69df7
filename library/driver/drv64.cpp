/*
 * Implements the 64-bit channel over device I/O control requests. Open maps the register and
 * memory windows through one request and hands them to the base class, which serves all register
 * and memory access through them. Close unlocks paged buffers, asks the driver to unmap, unmaps
 * each view and then drops the device. Probe opens board 0 only for a version query. Interrupt
 * events, common buffers, raw requests and page locks each send one request on the open device and
 * fail with E_FAIL when none is open.
 */
#include "driver/drv64.h"

#include "driver/named_value.h"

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
    // An open channel answers S_OK at once and ignores boardIndex.
    if (device_) return S_OK;
    device_ = OpenBoardDevice(boardIndex);
    if (!device_) return E_FAIL;
    wire::WindowMapping64 mapping{};
    // A mapping with either window null counts as failure, and the device is dropped, so device_
    // is set only together with the windows.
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
    // This comes before the device is dropped, because unlocking sends requests on it.
    UnlockAllPagedBuffers();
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
    // The handle also travels with the request as a descriptor.
    int descriptors[] = {eventHandle};
    return device_->Control(wire::IOCTL_DM642_SET_EVENT64, &record, sizeof record, nullptr, 0, nullptr, descriptors) ==
                   0
               ? S_OK
               : E_FAIL;
}

HRESULT CDM642Drv64::GetCommonBuffers(uint32_t *physical, void **user, uint32_t *length, uint32_t *count) {
    if (!physical || !user || !length || !count) return E_POINTER;
    if (!device_ || *count < 1) return E_FAIL;
    // Only one buffer is reported, and the physical address keeps only its low 32 bits.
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

HRESULT CDM642Drv64::SetValue(const char16_t *name, uint32_t type, const void *data, uint32_t size) {
    return SetValueThroughControl(*this, name, type, data, size);
}

HRESULT CDM642Drv64::GetValue(const char16_t *name, uint32_t *type, void *data, uint32_t *size) {
    return GetValueThroughControl(*this, name, type, data, size);
}

HRESULT CDM642Drv64::PageLockRequest(bool lock, wire::PageLockRecord &record) {
    if (!device_) return E_FAIL;
    return device_->Control(lock ? wire::IOCTL_DM642_LOCK_PAGES : wire::IOCTL_DM642_UNLOCK_PAGES, &record,
                            sizeof record, &record, sizeof record) == 0
               ? S_OK
               : E_FAIL;
}

}  // namespace korvo
