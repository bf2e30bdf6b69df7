// Everything the emulator plays: the boards, the machine's PCI space, the legacy
// memory device's blocks and the page locks of host buffers.
#pragma once

#include "board/board.h"
#include "bus/bus_buffer.h"
#include "bus/host_memory.h"
#include "bus/page_locks.h"
#include "bus/pci_space.h"
#include "dsp/dsp_timer.h"
#include "options.h"

#include <memory>
#include <vector>

namespace korvo::emulator {

class Machine {
public:
    static constexpr uint32_t kMemoryBlockCount = 4;
    static constexpr uint32_t kMemoryBlockBase = 0x08000000;
    static constexpr uint32_t kMemoryBlockLength = 0x00400000;
    // Default common buffers sit side by side from 256 MiB; all 127 boards' stay
    // below the page-lock frames at 1 GiB.
    static constexpr uint32_t kCommonBufferBase = 0x10000000;
    static constexpr uint32_t kCommonBufferStride = 0x00400000;
    static constexpr uint32_t kCommonBufferLength = 0x00400000;

    explicit Machine(const Options &options);

    const Options &Settings() const { return options_; }
    size_t BoardCount() const { return boards_.size(); }
    Board &BoardAt(size_t number) { return *boards_[number]; }
    PciSpace &Pci() { return pci_; }
    PageLocks &Locks() { return locks_; }
    const std::vector<BusBuffer> &MemoryBlocks() const { return memoryBlocks_; }
    // Every buffer with a bus address: memory blocks and all boards' common buffers.
    const std::vector<const BusBuffer *> &BusBuffers() const { return busBuffers_; }

private:
    Options options_;
    PciSpace pci_;
    PageLocks locks_;
    std::vector<BusBuffer> memoryBlocks_;
    std::vector<std::vector<BusBuffer>> commonBuffers_;  // per board
    // All made before the first board, whose DSP reads them from its own thread.
    std::vector<const BusBuffer *> busBuffers_;
    HostMemory hostMemory_{busBuffers_, locks_};
    TimerTicker ticker_;
    // Last, so that the boards' threads end before what they use goes.
    std::vector<std::unique_ptr<Board>> boards_;
};

}  // namespace korvo::emulator
