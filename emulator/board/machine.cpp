/*
 * Builds the machine from its options: four legacy memory blocks at fixed bus addresses, the
 * common buffers of each board, a flat list of every bus buffer, and then one Board per board
 * option. The list holds pointers into memoryBlocks_ and commonBuffers_, so it is filled only
 * after both vectors stop growing. Boards come last because their threads read that list.
 */
#include "board/machine.h"

namespace korvo::emulator {
namespace {

// No buffer specs: one default buffer per board.
std::vector<BusBuffer> MakeCommonBuffers(unsigned board, std::span<const BufferSpec> specs) {
    std::vector<BusBuffer> buffers;
    std::string name = "korvo-common-" + std::to_string(board);
    if (specs.empty()) {
        // Default placement: board 3 gets 0x10000000 + 3 × 0x00400000 = 0x10C00000, with a length
        // of 4 MiB.
        buffers.emplace_back(name, Machine::kCommonBufferBase + board * Machine::kCommonBufferStride,
                             Machine::kCommonBufferLength);
        return buffers;
    }
    // All of a board's buffers share one name, each at the physical address its spec gives.
    for (const BufferSpec &spec : specs) buffers.emplace_back(name, spec.physical, spec.length);
    return buffers;
}

}  // namespace

Machine::Machine(const Options &options) : options_(options), pci_(options.boards.size()) {
    for (uint32_t index = 0; index < kMemoryBlockCount; ++index)
        memoryBlocks_.emplace_back("korvo-block-" + std::to_string(index),
                                   kMemoryBlockBase + index * kMemoryBlockLength, kMemoryBlockLength);
    for (unsigned number = 0; number < options.boards.size(); ++number)
        commonBuffers_.push_back(MakeCommonBuffers(number, options.commonBuffers));

    for (const BusBuffer &block : memoryBlocks_) busBuffers_.push_back(&block);
    for (const std::vector<BusBuffer> &buffers : commonBuffers_)
        for (const BusBuffer &buffer : buffers) busBuffers_.push_back(&buffer);

    for (unsigned number = 0; number < options.boards.size(); ++number)
        boards_.push_back(std::make_unique<Board>(
            number, options.boards[number], options.eeprom, commonBuffers_[number], ticker_, hostMemory_,
            ProgramSettings{options.fps, !options.noDspAdjust, options.legacyTriggers, options.logGuestErrors}));
}

}  // namespace korvo::emulator
