// CDM642: what the four board models share. One object stands for one board in one
// process; it owns the board's driver channel.
#pragma once

#include "board/board_interfaces.h"
#include "driver/kernel_interface.h"
#include "frame/device_interfaces.h"

namespace korvo {

class CDM642 : public IBaseDevice6, public IDeviceEEPROM {
public:
    CDM642();
    CDM642(const CDM642 &) = delete;
    CDM642 &operator=(const CDM642 &) = delete;

    // IUnknown
    HRESULT QueryInterface(const GUID &iid, void **object) override;
    uint32_t AddRef() override { return refs_.Increment(); }
    uint32_t Release() override;

    // IBaseDevice chain
    HRESULT Open(int32_t boardIndex) override;
    HRESULT Close() override;
    HRESULT CreatePipe(const GUID &pipe, IUnknown **result) override;
    HRESULT Capture(int32_t enable) override;
    HRESULT GetDeviceInfo(KvDeviceInfo *info) override;
    HRESULT SetSourceParams(const void *parameters) override;
    HRESULT SetInputAdjustment(const GUID &kind, int32_t input, int32_t value) override;
    HRESULT GetInputAdjustment(const GUID &kind, int32_t input, int32_t *result) override;
    HRESULT EnumSources(int32_t *count, SourceRecord *records) override;
    HRESULT OpenEx(const void *parameters, uint32_t size) override;
    HRESULT GetHardwareInfo(HardwareRecord *record) override;
    HRESULT GetVideoStatus(uint32_t *status) override;
    HRESULT UnlockDest(IUnknown *destination) override;
    HRESULT OpenBoard(int32_t boardIndex, int32_t noServiceThread) override;
    HRESULT OpenKernelInterface(int32_t boardIndex) override;
    HRESULT CloseKernelInterface() override;
    HRESULT GetKernelInterface(IUnknown **result) override;

    // IDeviceEEPROM
    HRESULT ReadWord(uint32_t index, uint16_t *value) override;
    HRESULT WriteWord(uint32_t index, uint16_t value) override;

    // Model identity
    virtual int32_t GetModelCode() const = 0;
    virtual const GUID &DeviceType() const = 0;
    virtual const char16_t *ModelName() const = 0;
    virtual uint32_t InputCount() const = 0;

protected:
    virtual ~CDM642();

    ComPtr<IKernelInterface2> channel_;
    uint32_t boardVariant_ = 0;
    GUID instance_{};  // tells this board's page tables and buffers from another board's

private:
    RefCount refs_;
};

}  // namespace korvo
