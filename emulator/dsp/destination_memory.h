// Where the memory a destination descriptor names lies, as the DSP program finds it: the buffer
// object the host registered for it (its id in the descriptor), else the page table the host
// built for pageable memory (named by the address of its list, in record 0's physAddress), else
// contiguous bus memory from record 0's physAddress on.
#pragma once

#include "bus/host_memory.h"
#include "dsp/memory_objects.h"

#include <korvo_wire/surfaces.h>

#include <optional>

namespace korvo::emulator {

// Empty when the board cannot reach the memory. Contiguous memory whose size the descriptor
// leaves open (a height or pitch of its source's) reaches as far as the memory goes without a
// gap, up to `most` bytes.
std::optional<HostTarget> DestinationMemory(const wire::DestDescriptor &descriptor, const HostMemory &host,
                                            const MemoryObjects &objects, uint32_t most);

}  // namespace korvo::emulator
