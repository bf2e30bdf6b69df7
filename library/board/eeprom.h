// The board's serial EEPROM, reached through the DSP's PCI EEPROM registers.
#pragma once

#include "driver/kernel_interface.h"

namespace korvo {

HRESULT ReadEepromWord(IKernelInterface *channel, uint32_t word, uint16_t *value);
// Writes one word of the upper half (index 0..127 is EEPROM word index + 128).
HRESULT WriteEepromUpperWord(IKernelInterface *channel, uint32_t index, uint16_t value);

}  // namespace korvo
