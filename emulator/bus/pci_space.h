// PCI configuration space of the emulated machine: per board the PCI Express
// bridge and the DSP behind it, plus the devices a real host scan meets on the way
// (a host bridge, and a bridge with an empty slot behind it).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

namespace korvo::emulator {

struct PciAddress {
    uint32_t bus;
    uint32_t device;
    uint32_t function;
    auto operator<=>(const PciAddress &) const = default;
};

class PciSpace {
public:
    explicit PciSpace(size_t boardCount);

    static constexpr std::string_view kRefusal = "no such PCI bus, device, function or register";

    static PciAddress BridgeOf(unsigned board) { return {2 * board + 2, 0, 0}; }
    static PciAddress DspOf(unsigned board) { return {2 * board + 3, 0, 0}; }

    // Configuration accesses of the hosts. `reg` is a 32-bit register index. Empty: no
    // such address on PCI (kRefusal says so). A slot with no device reads all ones and
    // ignores writes.
    std::optional<uint32_t> Read(PciAddress address, uint32_t reg);
    bool Write(PciAddress address, uint32_t reg, uint32_t value);
    // A look at a register that no host made, and how many accesses hosts made.
    std::optional<uint32_t> Peek(PciAddress address, uint32_t reg);
    uint64_t HostAccesses() const { return hostAccesses_; }

private:
    static constexpr size_t kRegisters = 1024;  // 4 KiB extended configuration space
    using Registers = std::array<uint32_t, kRegisters>;

    static bool Valid(PciAddress address, uint32_t reg);
    void AddBridge(PciAddress address);

    std::mutex mutex_;
    std::map<PciAddress, Registers> devices_;
    std::atomic<uint64_t> hostAccesses_{0};
};

}  // namespace korvo::emulator
