// What a pipe's payload comes to on this board: the work of the pipe's code, with the memory the
// payload names found, or why the pipe cannot use it. The DSP program judges a payload when it
// knows the slot's code: at once for a connected pipe, else when the pipe is connected.
// - Bayer: pattern 1-4 (RGGB, GRBG, GBRG, BGGR by the frame's first row), 0 passes frames on.
// - Region: three planes, each rectangle inside device memory (the driver's buffers).
// - Video output: word 40 0 passes frames on; else a display destination of the payload's
//   format and layout that the board reaches (a page table at word 40 for memory kind 0,
//   contiguous memory from word 40 on for kind 2), and an output slot (word 41) of its own.
#pragma once

#include "bus/host_memory.h"
#include "dsp/memory_objects.h"
#include "video/pipes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvo::emulator {

struct PreparedPipe {
    std::optional<PipeWork> work;
    std::string refusal;  // why not, when there is no work
};

// `slot` is the pipe's own; `mostFrameBytes` bounds contiguous memory of a layout left open.
PreparedPipe PreparePipe(PipeKind kind, uint32_t slot, const PipePayload &payload, const HostMemory &host,
                         const MemoryObjects &objects, uint32_t mostFrameBytes);

}  // namespace korvo::emulator
