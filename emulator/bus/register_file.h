// The board's memory-mapped registers: one shared-memory object that the host maps
// as its register window and that the board reads and writes here. The last page
// holds the doorbell the host rings after each register write.
#pragma once

#include "base/shared_memory.h"

#include <korvo_wire/dsp_space.h>

#include <atomic>
#include <cstdint>

namespace korvo::emulator {

class RegisterFile {
public:
    explicit RegisterFile(const SharedMemory &memory) : mapping_(memory) {}

    // A 32-bit register of the window (the doorbell page is not a register).
    static bool Holds(uint32_t address) {
        return address % 4 == 0 && address >= wire::kRegisterBase &&
               address - wire::kRegisterBase < wire::kRegisterDoorbellOffset;
    }

    uint32_t Read(uint32_t address) const { return Word(address).load(); }
    void Write(uint32_t address, uint32_t value) { Word(address).store(value); }
    // Changes only these bits, in one step: the other bits may be the host's, written meanwhile.
    void SetBits(uint32_t address, uint32_t bits) { Word(address).fetch_or(bits); }
    void ClearBits(uint32_t address, uint32_t bits) { Word(address).fetch_and(~bits); }

    std::atomic_ref<uint32_t> DoorbellSequence() const { return std::atomic_ref(Doorbell().sequence); }
    std::atomic_ref<uint32_t> DoorbellSleepers() const { return std::atomic_ref(Doorbell().sleepers); }
    uint32_t *DoorbellSequenceAddress() const { return &Doorbell().sequence; }
    // Tells a host waiting for the board that it has answered.
    void NotifyHost() const;

private:
    std::atomic_ref<uint32_t> Word(uint32_t address) const {
        return std::atomic_ref(*reinterpret_cast<uint32_t *>(mapping_.Data() + (address - wire::kRegisterBase)));
    }
    wire::RegisterDoorbell &Doorbell() const {
        return *reinterpret_cast<wire::RegisterDoorbell *>(mapping_.Data() + wire::kRegisterDoorbellOffset);
    }

    Mapping mapping_;
};

}  // namespace korvo::emulator
