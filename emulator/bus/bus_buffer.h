// Driver memory with a 32-bit bus address: common buffers and legacy memory blocks.
// Host processes map the object; the board reaches it by bus address.
#pragma once

#include "base/shared_memory.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace korvo::emulator {

struct BusBuffer {
    BusBuffer(const std::string &name, uint32_t physical, uint32_t length) : memory(name, length), physical(physical) {}

    SharedMemory memory;
    uint32_t physical;

    uint32_t Length() const { return static_cast<uint32_t>(memory.Size()); }
};

// The bus address of `length` bytes at host address `address` of process `pid`,
// found through that process's own map of which of `buffers` it mapped where.
// Empty when the range is not inside one mapped buffer.
std::optional<uint32_t> TranslateHostAddress(pid_t pid, uint64_t address, uint64_t length,
                                             std::span<const BusBuffer *const> buffers);

}  // namespace korvo::emulator
