// Birch HD: the HD and SDI board.
#pragma once

#include "board/dm642.h"

namespace korvo {

class CDM642_BirchHD final : public CDM642 {
public:
    int32_t GetModelCode() const override { return 4; }
    const GUID &DeviceType() const override { return KVDEVICE_BIRCHHD; }
    const char16_t *ModelName() const override { return u"Birch HD"; }
    const char16_t *DumpSuffix() const override { return u".BirchHD"; }
    uint32_t InputCount() const override { return 2; }
    HRESULT GetFirmwareResource(int *resource) const override;
    HRESULT Open(int32_t boardIndex) override;

private:
    HRESULT LoadAuxiliaryImages();
};

}  // namespace korvo
