// Birch: the Camera Link board, single or dual camera.
#pragma once

#include "board/dm642.h"
#include "platform/mutex.h"

#include <optional>

namespace korvo {

class CDM642_Birch final : public CDM642 {
public:
    explicit CDM642_Birch(bool noServiceThread) : noServiceThread_(noServiceThread) {}

    int32_t GetModelCode() const override { return 2; }
    const GUID &DeviceType() const override { return KVDEVICE_BIRCH; }
    const char16_t *ModelName() const override { return u"Birch"; }
    const char16_t *DumpSuffix() const override { return u".Birch"; }
    // Variant 5 is the dual-camera board.
    uint32_t InputCount() const override { return BoardVariant() == 5 ? 2 : 1; }
    HRESULT GetFirmwareResource(int *resource) const override {
        *resource = 104;
        return S_OK;
    }
    HRESULT ProgramFirmware() override;
    HRESULT Open(int32_t boardIndex) override;
    HRESULT SetSourceParams(const void *parameters) override;

private:
    bool noServiceThread_;
    // Held while the selection goes to the DSP, so that what is remembered is what was sent.
    platform::Mutex selectionLock_;
    std::optional<GUID> currentConfiguration_ GUARDED_BY(selectionLock_);  // none until a default or a selection
};

}  // namespace korvo
