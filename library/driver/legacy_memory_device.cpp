/*
 * Thin wrappers that forward opening, closing and lookup of the legacy device to the device memory
 * manager.
 */
#include "driver/legacy_memory_device.h"

#include "driver/device_memory.h"

namespace korvo {

void OpenLegacyMemoryDevice() { DeviceMemory().OpenLegacyDevice(); }

void CloseLegacyMemoryDevice() { DeviceMemory().CloseLegacyDevice(); }

platform::DeviceFile *LegacyMemoryDevice() { return DeviceMemory().LegacyDevice(); }

}  // namespace korvo
