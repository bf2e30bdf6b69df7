/*
 * Builds a fixed PCI configuration space and answers reads and writes to it: a host bridge at
 * 0:0:0, a bridge at 0:28:0 whose bus 1 stays empty, and per board a bridge with the DSP behind
 * it. Each device is a 1024-word register array in a map guarded by a mutex.
 */
#include "bus/pci_space.h"

#include <korvo_wire/dsp_space.h>

namespace korvo::emulator {
namespace {

constexpr uint32_t kIdRegister = 0;
constexpr uint32_t kClassRegister = 2;
constexpr uint32_t kHeaderRegister = 3;
constexpr uint32_t kBusNumberRegister = 6;

constexpr uint32_t kHostBridgeId = 0x12378086;
constexpr uint32_t kHostBridgeClass = 0x06000002;
constexpr uint32_t kPciBridgeClass = 0x06040001;
constexpr uint32_t kMultimediaClass = 0x04800001;
constexpr uint32_t kBridgeHeader = 0x00010000;
// Maximum payload 128 bytes (bits 5-7 clear), relaxed ordering and no-snoop on.
constexpr uint32_t kBridgeDeviceControl = 0x00002810;
// A root port with nothing in its slot: bus 1 stays empty.
constexpr PciAddress kEmptySlotBridge{0, 28, 0};

}  // namespace

PciSpace::PciSpace(size_t boardCount) {
    Registers &host = devices_[{0, 0, 0}];
    host.fill(0);
    host[kIdRegister] = kHostBridgeId;
    host[kClassRegister] = kHostBridgeClass;

    AddBridge(kEmptySlotBridge);
    // Board 0 gets its bridge on bus 2 and its DSP on bus 3, board 1 buses 4 and 5.
    for (unsigned board = 0; board < boardCount; ++board) {
        AddBridge(BridgeOf(board));
        Registers &dsp = devices_[DspOf(board)];
        dsp.fill(0);
        dsp[kIdRegister] = wire::kDm642Id;
        dsp[kClassRegister] = kMultimediaClass;
    }
}

void PciSpace::AddBridge(PciAddress address) {
    Registers &bridge = devices_[address];
    bridge.fill(0);
    uint32_t secondary = address.bus + 1;
    bridge[kIdRegister] = wire::kXio2000BridgeId;
    bridge[kClassRegister] = kPciBridgeClass;
    bridge[kHeaderRegister] = kBridgeHeader;
    // Primary bus in bits 0 to 7, secondary in 8 to 15, and subordinate in 16 to 23, equal to the
    // secondary: the bridge on bus 2 holds 0x00030302.
    bridge[kBusNumberRegister] = address.bus | secondary << 8 | secondary << 16;
    bridge[wire::kBridgeDeviceControlRegister] = kBridgeDeviceControl;
}

bool PciSpace::Valid(PciAddress address, uint32_t reg) {
    return address.bus < 256 && address.device < 32 && address.function < 8 && reg < kRegisters;
}

std::optional<uint32_t> PciSpace::Read(PciAddress address, uint32_t reg) {
    // Every host read is counted, a refused one included.
    ++hostAccesses_;
    return Peek(address, reg);
}

std::optional<uint32_t> PciSpace::Peek(PciAddress address, uint32_t reg) {
    if (!Valid(address, reg)) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto device = devices_.find(address);
    // A valid address with no device reads all ones.
    return device == devices_.end() ? 0xFFFFFFFF : device->second[reg];
}

bool PciSpace::Write(PciAddress address, uint32_t reg, uint32_t value) {
    ++hostAccesses_;
    if (!Valid(address, reg)) return false;
    std::lock_guard lock(mutex_);
    auto device = devices_.find(address);
    // Register 0 never changes, and writes to an empty slot are dropped, yet both still return
    // true.
    if (device != devices_.end() && reg != kIdRegister) device->second[reg] = value;
    return true;
}

}  // namespace korvo::emulator
