#include "driver/drv_base.h"

#include "core/debug_print.h"
#include "platform/clock.h"

#include <korvo_wire/dsp_space.h>

#include <algorithm>
#include <cstring>

namespace korvo {

void CDM642DrvBase::SetWindows(void *registerWindow, void *memoryWindow) {
    platform::MutexLock guard(windowLock_);
    registerWindow_ = static_cast<uint32_t *>(registerWindow);
    memoryWindow_ = static_cast<uint8_t *>(memoryWindow);
    mappedPage_ = 0;  // a fresh view shows page 0
}

void CDM642DrvBase::ForgetWindows() {
    platform::MutexLock guard(windowLock_);
    registerWindow_ = nullptr;
    memoryWindow_ = nullptr;
    mappedPage_ = -1;
}

std::unique_ptr<platform::DeviceFile> CDM642DrvBase::OpenBoardDevice(uint32_t index) {
    auto endpoint = platform::BoardDeviceInterface(index);
    if (!endpoint) return nullptr;
    std::string refusal;
    auto device = platform::DeviceFile::Open(*endpoint, nullptr, &refusal);
    if (!refusal.empty()) DebugPrint("Board device %s refused: %s\n", endpoint->c_str(), refusal.c_str());
    return device;
}

uint32_t *CDM642DrvBase::RegisterAt(uint32_t dspAddress) const {
    // The window's size is not the driver's to tell; refuse what lies outside the registers.
    if (dspAddress < wire::kRegisterBase || dspAddress - wire::kRegisterBase >= wire::kRegisterDoorbellOffset ||
        dspAddress % 4)
        return nullptr;
    return registerWindow_ + (dspAddress - wire::kRegisterBase) / 4;
}

uint32_t CDM642DrvBase::BoardChangeCount() {
    platform::MutexLock guard(windowLock_);
    return registerWindow_ ? platform::BoardChangeCount(registerWindow_) : 0;
}

void CDM642DrvBase::WaitForBoardChange(uint32_t seen, uint32_t timeoutMs) {
    void *registers = nullptr;
    {
        platform::MutexLock guard(windowLock_);
        registers = registerWindow_;
    }
    if (!registers) {
        platform::SleepMs(timeoutMs);
        return;
    }
    // Not under the window lock: other threads go on using the channel meanwhile. A board
    // that is awake has answered by the end of the look, without a system call.
    if (platform::LookForBoardChange(registers, seen)) return;
    {
        platform::MutexLock guard(windowLock_);
        // The one look at the connection while the channel waits for the board, made only
        // before sleeping: a board whose driver side went away (or a channel closed meanwhile)
        // then fails the caller's next access at once.
        if (!registerWindow_ || device_->Gone()) return;
    }
    platform::SleepForBoardChange(registers, seen, timeoutMs);
}

HRESULT CDM642DrvBase::ReadRegister(uint32_t dspAddress, uint32_t *value) {
    platform::MutexLock guard(windowLock_);
    if (!WindowsMapped() || !value) return E_FAIL;
    uint32_t *word = RegisterAt(dspAddress);
    if (!word) return E_FAIL;
    *value = __atomic_load_n(word, __ATOMIC_ACQUIRE);
    return S_OK;
}

HRESULT CDM642DrvBase::WriteRegister(uint32_t dspAddress, uint32_t value) {
    platform::MutexLock guard(windowLock_);
    return WriteRegisterLocked(dspAddress, value);
}

HRESULT CDM642DrvBase::WriteRegisterLocked(uint32_t dspAddress, uint32_t value) {
    if (!WindowsMapped()) return E_FAIL;
    uint32_t *word = RegisterAt(dspAddress);
    if (!word) return E_FAIL;
    __atomic_store_n(word, value, __ATOMIC_RELEASE);
    if (dspAddress != wire::reg::kDspPage) {
        platform::NotifyRegisterWrite(registerWindow_);
        return S_OK;
    }
    // The window follows the page register, as the board's PCI window does; the board
    // itself has nothing to do for it.
    if (int64_t(value) != mappedPage_) {
        if (!device_->MoveView(memoryWindow_, uint64_t(value) << wire::kMemoryPageShift)) return E_FAIL;
        mappedPage_ = value;
    }
    return S_OK;
}

template <typename Copy>
HRESULT CDM642DrvBase::WindowTransfer(uint32_t dspAddress, uint32_t length, Copy copy) {
    platform::MutexLock guard(windowLock_);
    if (!WindowsMapped()) return E_FAIL;
    uint64_t address = dspAddress;
    uint32_t done = 0;
    while (done < length) {
        HRESULT hr = WriteRegisterLocked(wire::reg::kDspPage, uint32_t(address >> wire::kMemoryPageShift));
        if (Failed(hr)) return hr;
        uint64_t offset = address & (wire::kMemoryWindowSize - 1);
        uint32_t part = uint32_t(std::min<uint64_t>(length - done, wire::kMemoryWindowSize - offset));
        copy(memoryWindow_ + offset, done, part);
        address += part;
        done += part;
    }
    return S_OK;
}

HRESULT CDM642DrvBase::ReadMemory(uint32_t dspAddress, void *destination, uint32_t length) {
    if (length && !destination) return E_POINTER;
    auto *out = static_cast<uint8_t *>(destination);
    return WindowTransfer(dspAddress, length, [&](uint8_t *window, uint32_t done, uint32_t part) {
        std::memcpy(out + done, window, part);
    });
}

HRESULT CDM642DrvBase::WriteMemory(uint32_t dspAddress, const void *source, uint32_t length) {
    if (length && !source) return E_POINTER;
    auto *in = static_cast<const uint8_t *>(source);
    return WindowTransfer(dspAddress, length,
                          [&](uint8_t *window, uint32_t done, uint32_t part) { std::memcpy(window, in + done, part); });
}

HRESULT CDM642DrvBase::SetDwordValue(const char16_t *name, uint32_t value) {
    return SetValue(name, wire::kValueTypeDword, &value, sizeof value);
}

HRESULT CDM642DrvBase::GetDwordValue(const char16_t *name, uint32_t *value) {
    if (!value) return E_POINTER;
    uint32_t size = sizeof *value;
    return GetValue(name, nullptr, value, &size);
}

HRESULT CDM642DrvBase::LockPagedBuffer(void *buffer, uint32_t length, uint64_t *handle, uint32_t *firstPageBytes,
                                       uint32_t *pageSize, uint32_t *pageCount) {
    if (!handle || !firstPageBytes || !pageSize || !pageCount) return E_POINTER;
    wire::PageLockRecord record{};
    record.userAddress = reinterpret_cast<uintptr_t>(buffer);
    record.length = length;
    if (HRESULT hr = PageLockRequest(true, record); Failed(hr)) return hr == E_NOTIMPL ? hr : E_FAIL;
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

HRESULT CDM642DrvBase::UnlockPagedBuffer(uint64_t handle) {
    wire::PageLockRecord record{};
    record.handle = handle;
    if (HRESULT hr = PageLockRequest(false, record); Failed(hr)) return hr == E_NOTIMPL ? hr : E_FAIL;
    platform::MutexLock guard(windowLock_);
    lockedBuffers_.erase(handle);
    return S_OK;
}

void CDM642DrvBase::UnlockAllPagedBuffers() {
    while (true) {
        uint64_t handle;
        {
            platform::MutexLock guard(windowLock_);
            if (lockedBuffers_.empty()) return;
            handle = lockedBuffers_.begin()->first;
        }
        if (Failed(UnlockPagedBuffer(handle))) {
            platform::MutexLock guard(windowLock_);
            lockedBuffers_.erase(handle);
        }
    }
}

}  // namespace korvo
