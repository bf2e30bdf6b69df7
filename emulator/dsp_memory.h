// DSP memory as the board's own processor reaches it: words and byte ranges at DSP
// addresses. Reads and writes go through the object, not a mapping, so that looking at
// memory the host never wrote costs no pages.
#pragma once

#include "shared_memory.h"

#include <cstdint>
#include <span>

namespace korvo::emulator {

class DspMemory {
public:
    explicit DspMemory(const SharedMemory &memory) : memory_(memory) {}

    // False when the range runs past the end of the 32-bit address space.
    bool Read(uint32_t address, std::span<uint8_t> bytes) const {
        return memory_.ReadAt(address, bytes.data(), bytes.size());
    }
    bool Write(uint32_t address, std::span<const uint8_t> bytes) const {
        return memory_.WriteAt(address, bytes.data(), bytes.size());
    }

    // 0 past the end of the address space.
    uint32_t Word(uint32_t address) const {
        uint32_t value = 0;
        memory_.ReadAt(address, &value, sizeof value);
        return value;
    }
    void SetWord(uint32_t address, uint32_t value) const { memory_.WriteAt(address, &value, sizeof value); }

    template <class Record>
    void Put(uint32_t address, const Record &record) const {
        memory_.WriteAt(address, &record, sizeof record);
    }

private:
    const SharedMemory &memory_;
};

}  // namespace korvo::emulator
