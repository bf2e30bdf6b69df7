// Small interfaces every board object answers besides its device chain.
#pragma once

#include "core/com.h"

namespace korvo {

// The upper half of the board's serial EEPROM, free for applications.
struct IDeviceEEPROM : IUnknown {
    virtual HRESULT ReadWord(uint32_t index, uint16_t *value) = 0;
    virtual HRESULT WriteWord(uint32_t index, uint16_t value) = 0;
};

// The DSP's millisecond clock.
struct IDeviceTicks : IUnknown {
    virtual HRESULT GetTickRate(uint32_t *ticksPerSecond) = 0;
    virtual HRESULT GetTicks(uint32_t *ticks) = 0;
};

// Video statistics the DSP program keeps.
struct VidstatRecord {
    uint32_t values[4];
};

struct IVidstat : IUnknown {
    virtual HRESULT GetVidstat(uint32_t which, VidstatRecord *out) = 0;
};

}  // namespace korvo
