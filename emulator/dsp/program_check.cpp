/*
 * Decides whether the DSP memory holds an intact program. It reads the identity block at its fixed
 * address and checks its magic, then checks, in turn, the code's FNV-1a checksum, the canary word
 * and that the zeroed area is all zero, using the addresses and sizes the block itself gives. Any
 * failed check answers empty.
 */
#include "dsp/program_check.h"

#include <korvo_firmware/image_format.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace korvo::emulator {
namespace {

// Far more than a DSP program's code or data; a larger claim is a broken block, and
// checking it would only cost time.
constexpr uint32_t kMostCheckedBytes = 16u << 20;

// The size is capped before the buffer is allocated, so a corrupt size in the block cannot demand
// a huge allocation; an unreadable range also answers empty.
std::optional<std::vector<uint8_t>> ReadArea(const DspMemory &memory, uint32_t address, uint32_t size) {
    if (size > kMostCheckedBytes) return std::nullopt;
    std::vector<uint8_t> bytes(size);
    if (!memory.Read(address, bytes)) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<wire::FirmwareIdentity> CheckLoadedProgram(const DspMemory &memory) {
    wire::FirmwareIdentity identity{};
    if (!memory.Read(wire::kFirmwareIdentityAddress, {reinterpret_cast<uint8_t *>(&identity), sizeof identity}) ||
        std::memcmp(identity.magic, wire::kFirmwareMagic, sizeof identity.magic) != 0)
        return std::nullopt;

    std::optional<std::vector<uint8_t>> text = ReadArea(memory, identity.textAddress, identity.textSize);
    if (!text || firmware::Fnv1a(*text) != identity.textChecksum) return std::nullopt;
    // The canary holding its value is how the auto-initialisation records are seen to have been
    // applied.
    if (memory.Word(identity.canaryAddress) != identity.canaryValue) return std::nullopt;
    std::optional<std::vector<uint8_t>> bss = ReadArea(memory, identity.bssAddress, identity.bssSize);
    if (!bss || std::ranges::any_of(*bss, [](uint8_t byte) { return byte != 0; })) return std::nullopt;
    return identity;
}

}  // namespace korvo::emulator
