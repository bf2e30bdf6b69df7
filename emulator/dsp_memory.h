// DSP memory as the board's own processor reaches it: words and byte ranges at DSP
// addresses. The internal memory at the bottom, where the mailboxes are, is mapped: it is
// touched on every exchange with the host. Everything else goes through the object, so that
// looking at memory the host never wrote costs no pages.
#pragma once

#include "shared_memory.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <span>

namespace korvo::emulator {

class DspMemory {
public:
    static constexpr uint32_t kMappedBytes = 0x10000;

    explicit DspMemory(const SharedMemory &memory) : memory_(memory), internal_(memory, kMappedBytes) {}

    // False when the range runs past the end of the 32-bit address space.
    bool Read(uint32_t address, std::span<uint8_t> bytes) const { return ReadAt(address, bytes.data(), bytes.size()); }
    bool Write(uint32_t address, std::span<const uint8_t> bytes) const {
        return WriteAt(address, bytes.data(), bytes.size());
    }

    // 0 past the end of the address space.
    uint32_t Word(uint32_t address) const {
        if (Mapped(address, 4) && address % 4 == 0) return WordAt(address).load();
        uint32_t value = 0;
        ReadAt(address, &value, sizeof value);
        return value;
    }
    void SetWord(uint32_t address, uint32_t value) const {
        if (Mapped(address, 4) && address % 4 == 0)
            WordAt(address).store(value);
        else
            WriteAt(address, &value, sizeof value);
    }

    template <class Record>
    void Put(uint32_t address, const Record &record) const {
        WriteAt(address, &record, sizeof record);
    }

private:
    static bool Mapped(uint64_t address, size_t length) { return address + length <= kMappedBytes; }
    std::atomic_ref<uint32_t> WordAt(uint32_t address) const {
        return std::atomic_ref(*reinterpret_cast<uint32_t *>(internal_.Data() + address));
    }
    bool ReadAt(uint64_t address, void *data, size_t length) const {
        if (!Mapped(address, length)) return memory_.ReadAt(address, data, length);
        std::memcpy(data, internal_.Data() + address, length);
        return true;
    }
    bool WriteAt(uint64_t address, const void *data, size_t length) const {
        if (!Mapped(address, length)) return memory_.WriteAt(address, data, length);
        std::memcpy(internal_.Data() + address, data, length);
        return true;
    }

    const SharedMemory &memory_;
    Mapping internal_;
};

}  // namespace korvo::emulator
