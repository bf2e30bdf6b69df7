// Cedar: four analog channels captured at once.
#pragma once

#include "board/dm642.h"

namespace korvo {

class CDM642_Cedar final : public CDM642 {
public:
    int32_t GetModelCode() const override { return 3; }
    const GUID &DeviceType() const override { return KVDEVICE_CEDAR; }
    const char16_t *ModelName() const override { return u"Cedar"; }
    const char16_t *DumpSuffix() const override { return u".Cedar"; }
    uint32_t InputCount() const override { return 4; }
};

}  // namespace korvo
