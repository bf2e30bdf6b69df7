// What every channel class shares: the register and memory windows mapped from the
// board, and the mutex that makes page selection and copy one step.
#pragma once

#include "driver/kernel_interface.h"
#include "core/com_object.h"
#include "platform/device_io.h"
#include "platform/mutex.h"

#include <memory>

namespace korvo {

class CDM642DrvBase : public ComObject<Implements<IKernelInterface2, IID_IKernelInterface, IID_IKernelInterface2>> {
public:

    HRESULT ReadMemory(uint32_t dspAddress, void *destination, uint32_t length) override;
    HRESULT WriteMemory(uint32_t dspAddress, const void *source, uint32_t length) override;
    HRESULT ReadRegister(uint32_t dspAddress, uint32_t *value) override;
    HRESULT WriteRegister(uint32_t dspAddress, uint32_t value) override;
    uint32_t BoardChangeCount() override;
    void WaitForBoardChange(uint32_t seen, uint32_t timeoutMs) override;

    virtual ~CDM642DrvBase() = default;

protected:
    bool WindowsMapped() const { return registerWindow_ && memoryWindow_; }
    void SetWindows(void *registerWindow, void *memoryWindow);
    void ForgetWindows();
    // Opens the board device of enumeration index `index`.
    static std::unique_ptr<platform::DeviceFile> OpenBoardDevice(uint32_t index);

    std::unique_ptr<platform::DeviceFile> device_;
    platform::RecursiveTimedMutex windowLock_;

private:
    // Copies through the memory window, selecting each 4 MB page as it goes.
    template <typename Copy>
    HRESULT WindowTransfer(uint32_t dspAddress, uint32_t length, Copy copy);
    uint32_t *RegisterAt(uint32_t dspAddress) const;

    uint32_t *registerWindow_ = nullptr;
    uint8_t *memoryWindow_ = nullptr;
    int64_t mappedPage_ = -1;  // the page the memory window view shows now
};

}  // namespace korvo
