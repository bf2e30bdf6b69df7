// The legacy memory device, opened by name: it lends memory blocks and reaches PCI
// configuration space. The device memory manager owns it.
#pragma once

#include "platform/device_io.h"

namespace korvo {

// Opens the device unless it is open (nothing happens when it is absent) / closes it
// unless it has lent blocks to the process (they stay mapped until the library unloads).
void OpenLegacyMemoryDevice();
void CloseLegacyMemoryDevice();

// The open device, or null.
platform::DeviceFile *LegacyMemoryDevice();

}  // namespace korvo
