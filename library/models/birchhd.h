// Birch HD: the HD and SDI board.
#pragma once

#include "board/dm642.h"

namespace korvo {

class CDM642_BirchHD final : public CDM642 {
public:
    int32_t GetModelCode() const override { return 4; }
    const GUID &DeviceType() const override { return KVDEVICE_BIRCHHD; }
    const char16_t *ModelName() const override { return u"Birch HD"; }
    uint32_t InputCount() const override { return 2; }
};

}  // namespace korvo
