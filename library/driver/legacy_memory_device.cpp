#include "driver/legacy_memory_device.h"

#include <korvo_wire/endpoint.h>

#include <memory>

namespace korvo {
namespace {
std::unique_ptr<platform::DeviceFile> device;
}

void OpenLegacyMemoryDevice() { device = platform::DeviceFile::Open(wire::kLegacyMemoryEndpoint); }

void CloseLegacyMemoryDevice() { device.reset(); }

platform::DeviceFile *LegacyMemoryDevice() { return device.get(); }

}  // namespace korvo
