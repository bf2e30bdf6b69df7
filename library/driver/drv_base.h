// What every channel class shares: the register and memory windows mapped from the
// board, and the mutex that makes page selection and copy one step.
#pragma once

#include "core/com_object.h"
#include "driver/kernel_interface.h"
#include "platform/device_io.h"
#include "platform/mutex.h"

#include <korvo_wire/requests.h>

#include <map>
#include <memory>

namespace korvo {

class CDM642DrvBase : public ComObject<Implements<IKernelInterface2, IID_IKernelInterface, IID_IKernelInterface2>> {
public:
    HRESULT ReadMemory(uint32_t dspAddress, void *destination, uint32_t length) override EXCLUDES(windowLock_);
    HRESULT WriteMemory(uint32_t dspAddress, const void *source, uint32_t length) override EXCLUDES(windowLock_);
    HRESULT ReadRegister(uint32_t dspAddress, uint32_t *value) override EXCLUDES(windowLock_);
    HRESULT WriteRegister(uint32_t dspAddress, uint32_t value) override EXCLUDES(windowLock_);
    uint32_t BoardChangeCount() override EXCLUDES(windowLock_);
    void WaitForBoardChange(uint32_t seen, uint32_t timeoutMs) override EXCLUDES(windowLock_);

    // The dword forms of the named values, whichever form the class sends.
    HRESULT SetDwordValue(const char16_t *name, uint32_t value) override;
    HRESULT GetDwordValue(const char16_t *name, uint32_t *value) override;
    // The 64-bit driver's page locks, whichever route carries the requests (PageLockRequest).
    HRESULT LockPagedBuffer(void *buffer, uint32_t length, uint64_t *handle, uint32_t *firstPageBytes,
                            uint32_t *pageSize, uint32_t *pageCount) override EXCLUDES(windowLock_);
    HRESULT UnlockPagedBuffer(uint64_t handle) override EXCLUDES(windowLock_);

    virtual ~CDM642DrvBase() = default;

protected:
    // Sends the page-lock record of a lock (`lock`) or of an unlock to the driver and gives
    // its answer back in the record. Classes without page locks answer E_NOTIMPL.
    virtual HRESULT PageLockRequest(bool lock, wire::PageLockRecord &record) EXCLUDES(windowLock_) {
        (void)lock, (void)record;
        return E_NOTIMPL;
    }
    // Unlocks every buffer still locked, as a closing channel must.
    void UnlockAllPagedBuffers() EXCLUDES(windowLock_);

    // The windows stay mapped after the device has gone, but nothing serves them any more:
    // using them then would only wait for answers that never come.
    bool WindowsMapped() const REQUIRES(windowLock_) {
        return registerWindow_ && memoryWindow_ && !device_->KnownGone();
    }
    void SetWindows(void *registerWindow, void *memoryWindow) EXCLUDES(windowLock_);
    void ForgetWindows() EXCLUDES(windowLock_);
    // Opens the board device of enumeration index `index`.
    static std::unique_ptr<platform::DeviceFile> OpenBoardDevice(uint32_t index);

    // The board's open device; on the kernel-streaming route the filter's, shared with it.
    std::shared_ptr<platform::DeviceFile> device_;
    // Guards the windows and the page the memory window shows, so that selecting a page
    // and copying through it are one step; also the 64-bit channel's page locks. Held
    // while the view moves (the device's view lock is taken under it).
    platform::Mutex windowLock_;

private:
    // Copies through the memory window, selecting each 4 MB page as it goes.
    template <typename Copy>
    HRESULT WindowTransfer(uint32_t dspAddress, uint32_t length, Copy copy) EXCLUDES(windowLock_);
    HRESULT WriteRegisterLocked(uint32_t dspAddress, uint32_t value) REQUIRES(windowLock_);
    uint32_t *RegisterAt(uint32_t dspAddress) const REQUIRES(windowLock_);

    uint32_t *registerWindow_ GUARDED_BY(windowLock_) = nullptr;
    uint8_t *memoryWindow_ GUARDED_BY(windowLock_) = nullptr;
    int64_t mappedPage_ GUARDED_BY(windowLock_) = -1;  // the page the memory window view shows now
    std::map<uint64_t, wire::PageLockRecord> lockedBuffers_ GUARDED_BY(windowLock_);
};

}  // namespace korvo
