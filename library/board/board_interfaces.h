// Small interfaces every board object answers besides its device chain.
#pragma once

#include "frame/com.h"

namespace korvo {

// The upper half of the board's serial EEPROM, free for applications.
struct IDeviceEEPROM : IUnknown {
    virtual HRESULT ReadWord(uint32_t index, uint16_t *value) = 0;
    virtual HRESULT WriteWord(uint32_t index, uint16_t value) = 0;
};

}  // namespace korvo
