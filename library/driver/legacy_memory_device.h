// The legacy memory device, opened by name when the library loads: it lends memory blocks
// and reaches PCI configuration space.
#pragma once

#include "platform/device_io.h"

namespace korvo {

// Opens the device (nothing happens when it is absent) / closes it.
void OpenLegacyMemoryDevice();
void CloseLegacyMemoryDevice();

// The open device, or null.
platform::DeviceFile *LegacyMemoryDevice();

}  // namespace korvo
