/*
 * Drives one DM642 board through its device file. Open opens the file and asks the driver to map
 * register and memory windows; when that works, memory and register access goes through the base
 * class by those windows. Otherwise each access becomes a locked request. Chunked splits
 * request-path memory transfers into word-rounded pieces. GetCommonBuffers lists the driver's
 * buffers, sorts them by bus address and joins contiguous ones up to the caller's capacity. Close
 * undoes the mapping and drops the file.
 */
#include "driver/drv32.h"

#include "core/debug_print.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace korvo {
namespace {

// One driver buffer as reported: process address, bus address and length.
struct Buffer {
    void *user;
    uint32_t physical;
    uint32_t length;
};

}  // namespace

CDM642Drv::~CDM642Drv() { Close(); }

// Succeeds when board 0 has a device interface; nothing is opened.
HRESULT CDM642Drv::Probe() { return platform::BoardDeviceInterface(0) ? S_OK : E_FAIL; }

// False when no device is open. ioLock_ lets one request at a time reach the device, and success
// means Control returned 0.
bool CDM642Drv::Request(uint32_t code, const void *input, uint32_t inputLength, void *output, uint32_t outputLength,
                        uint32_t *returned, std::span<const int> descriptors) {
    if (!device_) return false;
    platform::MutexLock guard(ioLock_);
    return device_->Control(code, input, inputLength, output, outputLength, returned, descriptors) == 0;
}

// An already open device is kept, and boardIndex is then not used. A failed window mapping is not
// an error; access then falls back to requests.
HRESULT CDM642Drv::Open(uint32_t boardIndex) {
    if (!device_) {
        device_ = OpenBoardDevice(boardIndex);
        if (!device_) return E_FAIL;
    }
    wire::WindowMapping32 mapping{};
    if (device_->Control(wire::IOCTL_DM642_MAP_WINDOWS, nullptr, 0, &mapping, sizeof mapping) == 0) {
        // Kept so Close can hand the same windows back to the driver.
        mapping_ = mapping;
        SetWindows(reinterpret_cast<void *>(uintptr_t(mapping.registerWindow)),
                   reinterpret_cast<void *>(uintptr_t(mapping.memoryWindow)));
        useDspMapping_ = true;
    }
    DebugPrint("Use DSP mapping %d\n", useDspMapping_ ? 1 : 0);
    return S_OK;
}

HRESULT CDM642Drv::Close() {
    if (!device_) return S_OK;
    // Only a mapped memory window triggers the unmap request; each non-zero view is then unmapped.
    if (mapping_.memoryWindow) {
        device_->Control(wire::IOCTL_DM642_UNMAP_WINDOWS, &mapping_, sizeof mapping_, nullptr, 0);
        for (uint32_t address : {mapping_.registerWindow, mapping_.memoryWindow})
            if (address) device_->UnmapView(reinterpret_cast<void *>(uintptr_t(address)));
        mapping_ = {};
    }
    // Cleared so later access no longer takes the base class's window path.
    ForgetWindows();
    useDspMapping_ = false;
    device_.reset();
    return S_OK;
}

// Request-path transfers move at most 2 MB and never cross a 2 MB boundary.
template <typename Step>
HRESULT CDM642Drv::Chunked(uint32_t dspAddress, uint32_t length, Step step) {
    // Held in 64 bits, so adding a chunk near 0xFFFFFFFF does not wrap.
    uint64_t address = dspAddress;
    uint32_t done = 0;
    while (done < length) {
        // Example with the 2 MB size: address 0x1FFFF0 and length 0x40 give a first chunk of 0x10
        // up to the boundary, then 0x30.
        uint32_t chunk = std::min<uint32_t>(
            length - done, wire::kRequestChunkSize - uint32_t(address & (wire::kRequestChunkSize - 1)));
        // Rounded up to whole words: 10 bytes left give a chunk of 12.
        chunk = (chunk + 3) & ~3u;
        if (!step(uint32_t(address), done, chunk)) return E_FAIL;
        address += chunk;
        // done grows only by the caller's bytes, so with 10 left it reaches length and the loop
        // ends.
        done += std::min(chunk, length - done);
    }
    return S_OK;
}

HRESULT CDM642Drv::ReadMemory(uint32_t dspAddress, void *destination, uint32_t length) {
    if (useDspMapping_) return CDM642DrvBase::ReadMemory(dspAddress, destination, length);
    // With address and length both word multiples, the rounding in Chunked never enlarges a chunk,
    // so the copy stays inside destination.
    if (dspAddress % 4 || length % 4) return E_FAIL;
    auto *out = static_cast<uint8_t *>(destination);
    return Chunked(dspAddress, length, [&](uint32_t address, uint32_t done, uint32_t chunk) {
        std::vector<uint8_t> buffer;
        try {
            // One zeroed buffer carries the header out and the header plus the memory back.
            buffer.assign(chunk + wire::kReadMemoryOverhead, 0);
        } catch (const std::bad_alloc &) {
            return false;
        }
        wire::MemoryRequestHeader header{address, chunk};
        std::memcpy(buffer.data(), &header, sizeof header);
        uint32_t size = uint32_t(buffer.size());
        if (!Request(wire::IOCTL_DM642_READ_MEMORY, buffer.data(), size, buffer.data(), size)) return false;
        // The data follows the header in the reply.
        std::memcpy(out + done, buffer.data() + sizeof header, chunk);
        return true;
    });
}

HRESULT CDM642Drv::WriteMemory(uint32_t dspAddress, const void *source, uint32_t length) {
    if (useDspMapping_) return CDM642DrvBase::WriteMemory(dspAddress, source, length);
    // Only the address must be aligned; an odd length is padded in the last chunk.
    if (dspAddress % 4) return E_FAIL;
    auto *in = static_cast<const uint8_t *>(source);
    return Chunked(dspAddress, length, [&](uint32_t address, uint32_t done, uint32_t chunk) {
        std::vector<uint8_t> buffer;
        try {
            buffer.assign(chunk + wire::kWriteMemoryOverhead, 0);
        } catch (const std::bad_alloc &) {
            return false;
        }
        wire::MemoryRequestHeader header{address, chunk};
        std::memcpy(buffer.data(), &header, sizeof header);
        // A last chunk rounded up to whole words carries zero bytes beyond the caller's data.
        std::memcpy(buffer.data() + sizeof header, in + done, std::min(chunk, length - done));
        uint32_t size = uint32_t(buffer.size());
        return Request(wire::IOCTL_DM642_WRITE_MEMORY, buffer.data(), size, buffer.data(), size);
    });
}

HRESULT CDM642Drv::ReadRegister(uint32_t dspAddress, uint32_t *value) {
    if (useDspMapping_) return CDM642DrvBase::ReadRegister(dspAddress, value);
    if (!value) return E_POINTER;
    wire::RegisterRequest request{dspAddress, 0};
    // The same record carries the address out and the value back.
    if (!Request(wire::IOCTL_DM642_READ_REGISTER, &request, sizeof request, &request, sizeof request)) return E_FAIL;
    *value = request.value;
    return S_OK;
}

HRESULT CDM642Drv::WriteRegister(uint32_t dspAddress, uint32_t value) {
    if (useDspMapping_) return CDM642DrvBase::WriteRegister(dspAddress, value);
    wire::RegisterRequest request{dspAddress, value};
    return Request(wire::IOCTL_DM642_WRITE_REGISTER, &request, sizeof request, &request, sizeof request) ? S_OK
                                                                                                         : E_FAIL;
}

HRESULT CDM642Drv::SetInterruptEvent(int eventHandle, uint32_t enable) {
    // The handle goes both in the record and as a descriptor passed with the request.
    wire::EventRecord32 record{uint32_t(eventHandle), enable};
    int descriptors[] = {eventHandle};
    return Request(wire::IOCTL_DM642_SET_EVENT, &record, sizeof record, &record, sizeof record, nullptr, descriptors)
               ? S_OK
               : E_FAIL;
}

// *size gives the buffer's length for both directions and receives the bytes returned, even when
// the request fails.
HRESULT CDM642Drv::DeviceControl(uint32_t code, void *buffer, uint32_t *size) {
    if (!size) return E_POINTER;
    uint32_t returned = 0;
    bool ok = Request(code, buffer, *size, buffer, *size, &returned);
    *size = returned;
    return ok ? S_OK : E_FAIL;
}

HRESULT CDM642Drv::GetCommonBuffers(uint32_t *physical, void **user, uint32_t *length, uint32_t *count) {
    if (!physical || !user || !length || !count) return E_POINTER;
    if (!device_ || *count < 1) return E_FAIL;
    const uint32_t capacity = *count;

    uint32_t countReply[8] = {};
    // The device is used directly here, not through Request and its lock.
    if (device_->Control(wire::IOCTL_DM642_GET_BUFFER_COUNT, nullptr, 0, countReply, sizeof countReply) != 0) {
        // An older driver has a single buffer.
        wire::CommonBufferRecord one{};
        *count = 1;
        // *count is already 1 if this query fails and E_FAIL is returned.
        if (device_->Control(wire::IOCTL_DM642_GET_BUFFER, &one, wire::kShortCommonBufferRecordSize, &one,
                             wire::kShortCommonBufferRecordSize) != 0)
            return E_FAIL;
        physical[0] = one.physicalAddress;
        user[0] = reinterpret_cast<void *>(uintptr_t(one.userAddress));
        length[0] = one.length;
        return S_OK;
    }
    std::vector<Buffer> entries;
    // A failed entry query fails the whole call.
    for (uint32_t i = 0; i < countReply[0]; ++i) {
        wire::CommonBufferRecord record{};
        record.index = i;
        if (device_->Control(wire::IOCTL_DM642_GET_BUFFER_ENTRY, &record, sizeof record, &record, sizeof record) != 0)
            return E_FAIL;
        DebugPrint("Get DM642 buffer %d phys %08x len %d\n", int(i), record.physicalAddress, int(record.length));
        entries.push_back(
            {reinterpret_cast<void *>(uintptr_t(record.userAddress)), record.physicalAddress, record.length});
    }
    if (entries.empty()) {
        *count = 0;
        return S_OK;
    }
    // Sorting by bus address puts contiguous buffers next to each other for the merge.
    std::sort(entries.begin(), entries.end(), [](const Buffer &a, const Buffer &b) { return a.physical < b.physical; });

    // Buffers that follow each other become one - on the bus and in the process both, or
    // the merged buffer's process addresses would not be its bus addresses.
    std::vector<Buffer> merged{entries.front()};
    for (size_t i = 1; i < entries.size(); ++i) {
        Buffer &current = merged.back();
        DebugPrint("cur item %d phys %08x len %08x\n", int(merged.size() - 1), current.physical, current.length);
        // Example: phys 0x1000 len 0x1000 user 0x8000 followed by phys 0x2000 user 0x9000 becomes
        // one buffer of len 0x2000; at user 0xA000 it stays separate. Once capacity is reached,
        // the first buffer that cannot join ends the merge, and it and every later buffer are left
        // out.
        if (entries[i].physical == current.physical + current.length &&
            entries[i].user == static_cast<uint8_t *>(current.user) + current.length)
            current.length += entries[i].length;
        else if (merged.size() < capacity)
            merged.push_back(entries[i]);
        else
            break;
    }
    DebugPrint("cur item %d phys %08x len %08x\n", int(merged.size() - 1), merged.back().physical,
               merged.back().length);
    *count = std::min<uint32_t>(uint32_t(merged.size()), capacity);
    // Out arrays are filled only up to *count; entries past it are left as they were.
    for (uint32_t i = 0; i < *count; ++i) {
        physical[i] = merged[i].physical;
        user[i] = merged[i].user;
        length[i] = merged[i].length;
    }
    return S_OK;
}

}  // namespace korvo
