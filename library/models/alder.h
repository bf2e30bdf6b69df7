// Alder: the analog board (composite, S-Video, RGB and YPbPr inputs).
#pragma once

#include "board/dm642.h"

namespace korvo {

class CDM642_Alder final : public CDM642 {
public:
    int32_t GetModelCode() const override { return 1; }
    const GUID &DeviceType() const override { return KVDEVICE_ALDER; }
    const char16_t *ModelName() const override { return u"Alder"; }
    const char16_t *DumpSuffix() const override { return u".Alder"; }
    uint32_t InputCount() const override { return 1; }
    HRESULT GetFirmwareResource(int *resource) const override;
    HRESULT Open(int32_t boardIndex) override;
};

}  // namespace korvo
