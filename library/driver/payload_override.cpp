/*
 * Applies a payload setting asked for in the registry. When the value is present, the code scans
 * PCI configuration space for the bridge whose next bus holds the DSP, then rewrites the payload
 * bits of the bridge's device control register. Configuration access comes through two PciAccess
 * backends tried in order: first the legacy device if it is open, then the board's channel. A
 * failed access gives E_FAIL. Not finding the bridge through the legacy device falls back to the
 * channel, and not finding it there still gives S_OK.
 */
#include "driver/payload_override.h"

#include "driver/device_memory.h"
#include "platform/registry.h"

#include <korvo_wire/dsp_space.h>
#include <korvo_wire/requests.h>

#include <functional>
#include <optional>

namespace korvo {
namespace {

// Bits 5 to 7 of the device control register.
constexpr uint32_t kPayloadMask = 0xE0;

// Reads or writes one 32-bit configuration register; false when the access fails.
struct PciAccess {
    std::function<bool(uint32_t bus, uint32_t device, uint32_t reg, uint32_t &value)> read;
    std::function<bool(uint32_t bus, uint32_t device, uint32_t reg, uint32_t value)> write;
};

enum class ScanResult { Written, NotFound, Failed };

// Looks for the bridge with the DSP behind it and sets the payload bits of its device
// control register.
ScanResult ScanAndOverride(const PciAccess &pci, uint32_t payload) {
    // The scan ends at the first failed read, not only at the matching bridge.
    for (uint32_t bus = 0; bus < 256; ++bus) {
        for (uint32_t device = 0; device < 32; ++device) {
            uint32_t id = 0;
            if (!pci.read(bus, device, 0, id)) return ScanResult::Failed;
            if (id != wire::kXio2000BridgeId) continue;
            uint32_t behind = 0;
            // The DSP is looked for as device 0 on the next bus number: a bridge on bus 3 is
            // checked through bus 4, device 0.
            if (!pci.read(bus + 1, 0, 0, behind)) return ScanResult::Failed;
            if (behind != wire::kDm642Id) continue;
            uint32_t control = 0;
            if (!pci.read(bus, device, wire::kBridgeDeviceControlRegister, control)) return ScanResult::Failed;
            // The registry value is stored already shifted into bits 5 to 7.
            control = (control & ~kPayloadMask) | payload;
            return pci.write(bus, device, wire::kBridgeDeviceControlRegister, control) ? ScanResult::Written
                                                                                       : ScanResult::Failed;
        }
    }
    return ScanResult::NotFound;
}

PciAccess LegacyDeviceAccess(platform::DeviceFile &device) {
    auto transfer = [&device](uint32_t code, uint32_t bus, uint32_t dev, uint32_t reg, uint32_t &value) {
        // Each transfer builds a fresh zeroed record for one register, used as both input and
        // output of the device control.
        auto record = std::make_unique<wire::LegacyPciConfigRecord>();
        *record = {};
        record->bus = bus;
        record->device = dev;
        record->reg = reg;
        record->count = 1;
        record->data[0] = value;
        // A nonzero result from Control counts as failure and leaves value untouched.
        if (device.Control(code, record.get(), sizeof *record, record.get(), sizeof *record) != 0) return false;
        value = record->data[0];
        return true;
    };
    return {[=](uint32_t bus, uint32_t dev, uint32_t reg, uint32_t &value) {
                // Reads start from zero, so a failed read leaves no stale value behind.
                value = 0;
                return transfer(wire::IOCTL_MEMDEV_READ_PCI_CONFIG, bus, dev, reg, value);
            },
            [=](uint32_t bus, uint32_t dev, uint32_t reg, uint32_t value) {
                return transfer(wire::IOCTL_MEMDEV_WRITE_PCI_CONFIG, bus, dev, reg, value);
            }};
}

PciAccess ChannelAccess(IKernelInterface &channel) {
    auto transfer = [&channel](uint32_t code, uint32_t bus, uint32_t dev, uint32_t reg, uint32_t &value) {
        // The third field goes out as 0. The value is sent in for writes and read back after
        // either request.
        wire::PciConfigRecord record{bus, dev, 0, reg, value, {}};
        uint32_t size = sizeof record;
        if (Failed(channel.DeviceControl(code, &record, &size))) return false;
        value = record.value;
        return true;
    };
    return {[=](uint32_t bus, uint32_t dev, uint32_t reg, uint32_t &value) {
                value = 0;
                return transfer(wire::IOCTL_DM642_READ_PCI_CONFIG, bus, dev, reg, value);
            },
            [=](uint32_t bus, uint32_t dev, uint32_t reg, uint32_t value) {
                return transfer(wire::IOCTL_DM642_WRITE_PCI_CONFIG, bus, dev, reg, value);
            }};
}

}  // namespace

HRESULT ApplyPayloadOverride(IKernelInterface *channel) {
    std::optional<uint32_t> payload = platform::ReadRegistryDword("SOFTWARE\\Korvo Imaging", "ForceXIO2000Payload");
    if (!payload) return S_OK;
    // The legacy device is used only if it is already open; nothing here opens it.
    if (platform::DeviceFile *legacy = DeviceMemory().LegacyDevice()) {
        switch (ScanAndOverride(LegacyDeviceAccess(*legacy), *payload)) {
        case ScanResult::Written: return S_OK;
        case ScanResult::Failed: return E_FAIL;
        case ScanResult::NotFound: break;
        }
    }
    // With no channel, not finding the bridge through the legacy device still counts as success.
    if (!channel) return S_OK;
    return ScanAndOverride(ChannelAccess(*channel), *payload) == ScanResult::Failed ? E_FAIL : S_OK;
}

}  // namespace korvo
