/*
 * Builds the boards, the legacy memory blocks and the list of bus buffers that host memory reads
 * from: the blocks come first, then each board's common buffers in board order.
 */
#include "machine.h"

namespace korvo::emulator {

Machine::Machine(const Options &options) : options_(options), pci_(options.boards.size()) {
    for (unsigned number = 0; number < options.boards.size(); ++number)
        boards_.push_back(
            std::make_unique<Board>(number, options.boards[number], options.eeprom, options.commonBuffers, ticker_,
                                    hostMemory_));
    for (uint32_t index = 0; index < kMemoryBlockCount; ++index)
        memoryBlocks_.emplace_back("korvo-block-" + std::to_string(index),
                                   kMemoryBlockBase + index * kMemoryBlockLength, kMemoryBlockLength);

    // Pointers are collected only after every block has been added, so adding blocks cannot move
    // memory that a collected pointer refers to.
    for (const BusBuffer &block : memoryBlocks_) busBuffers_.push_back(&block);
    for (const auto &board : boards_)
        for (const BusBuffer &buffer : board->CommonBuffers()) busBuffers_.push_back(&buffer);
}

}  // namespace korvo::emulator
