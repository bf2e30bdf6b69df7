// Filling the device list from the library's enumeration, and reaching its devices.
#include "device_list.h"

#include "identifiers.h"

#include <cstdint>

namespace korvo::viewer {
namespace {

// Room for a device record as large as any library version may fill, all zero to start.
struct RecordRoom {
    KvDeviceRecord record;
    uint8_t spare[336 - sizeof(KvDeviceRecord)];
};

// Birch HD boards have no viewer pages, so they are not listed.
bool IsListedClass(const GUID &classIdentifier) {
    return SameIdentifier(classIdentifier, KVDEVICE_ALDER) || SameIdentifier(classIdentifier, KVDEVICE_BIRCH) ||
           SameIdentifier(classIdentifier, KVDEVICE_CEDAR);
}

}  // namespace

CDeviceList::CDeviceList() : placeholder_(GUID{}, 0) {}

int CDeviceList::Enumerate() {
    korvo::platform::MutexLock guard(lock_);
    RecordRoom room{};
    int cursor = 0;
    int total = 0;
    while (kvEnumDevices(&cursor, &room.record) == 0) {
        const KvDeviceRecord &record = room.record;
        if (record.boardCount == 0 || !IsListedClass(record.deviceType)) continue;
        for (uint32_t index = 0; index < record.boardCount; ++index)
            devices_.push_back(std::make_unique<CDevice>(record.deviceType, int32_t(index)));
        total += int(record.boardCount);
    }
    return total;
}

CDevice &CDeviceList::Device(int index) {
    korvo::platform::MutexLock guard(lock_);
    size_t position = size_t(index == -1 ? current_ : index);
    return position < devices_.size() ? *devices_[position] : placeholder_;
}

CDevice *CDeviceList::Select(int index) {
    korvo::platform::MutexLock guard(lock_);
    if (index < 0 || size_t(index) >= devices_.size()) return nullptr;
    current_ = index;
    return devices_[size_t(index)].get();
}

void CDeviceList::Clear() {
    korvo::platform::MutexLock guard(lock_);
    devices_.clear();
}

CDeviceList &Devices() {
    static CDeviceList list;
    return list;
}

}  // namespace korvo::viewer
