// DSP memory as the board's own processor reaches it: words and byte ranges at DSP
// addresses. The few ranges touched on every exchange with the host (the mailboxes, the
// trace) are mapped; everything else goes through the object, so that looking at memory the
// host never wrote costs no pages.
#pragma once

#include "base/shared_memory.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace korvo::emulator {

class DspMemory {
public:
    // A range reached through a mapping; `base` and `length` are multiples of the page size.
    struct Window {
        uint32_t base;
        uint32_t length;
    };

    DspMemory(const SharedMemory &memory, std::initializer_list<Window> windows) : memory_(memory) {
        for (const Window &window : windows)
            mapped_.push_back({window, std::make_unique<Mapping>(memory, window.base, window.length)});
    }

    // False when the range runs past the end of the 32-bit address space.
    bool Read(uint32_t address, std::span<uint8_t> bytes) const { return ReadAt(address, bytes.data(), bytes.size()); }
    bool Write(uint32_t address, std::span<const uint8_t> bytes) const {
        return WriteAt(address, bytes.data(), bytes.size());
    }

    // 0 past the end of the address space.
    uint32_t Word(uint32_t address) const {
        if (std::byte *word = address % 4 == 0 ? Mapped(address, 4) : nullptr)
            return std::atomic_ref(*reinterpret_cast<uint32_t *>(word)).load();
        uint32_t value = 0;
        ReadAt(address, &value, sizeof value);
        return value;
    }
    void SetWord(uint32_t address, uint32_t value) const {
        if (std::byte *word = address % 4 == 0 ? Mapped(address, 4) : nullptr)
            std::atomic_ref(*reinterpret_cast<uint32_t *>(word)).store(value);
        else
            WriteAt(address, &value, sizeof value);
    }

    template <class Record>
    void Put(uint32_t address, const Record &record) const {
        WriteAt(address, &record, sizeof record);
    }

private:
    struct MappedWindow {
        Window window;
        std::unique_ptr<Mapping> mapping;
    };

    // Where the whole range lies in a mapped window, or null.
    std::byte *Mapped(uint64_t address, size_t length) const {
        for (const MappedWindow &m : mapped_)
            if (address >= m.window.base && address + length <= uint64_t{m.window.base} + m.window.length)
                return m.mapping->Data() + (address - m.window.base);
        return nullptr;
    }
    bool ReadAt(uint64_t address, void *data, size_t length) const {
        std::byte *at = Mapped(address, length);
        if (!at) return memory_.ReadAt(address, data, length);
        // An empty read may come with no buffer at all, which memcpy may not be given.
        if (length != 0) std::memcpy(data, at, length);
        return true;
    }
    bool WriteAt(uint64_t address, const void *data, size_t length) const {
        std::byte *at = Mapped(address, length);
        if (!at) return memory_.WriteAt(address, data, length);
        if (length != 0) std::memcpy(at, data, length);
        return true;
    }

    const SharedMemory &memory_;
    std::vector<MappedWindow> mapped_;
};

}  // namespace korvo::emulator
