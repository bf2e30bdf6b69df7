/*
 * Moves one chunk of at most 256 bytes between the host's command block and a fixed-size byte
 * memory. It checks the block's direction, count and range before touching anything. A refusal
 * sets the reason and answers kCommandRefused with nothing moved.
 */
#include "devices/birch_hd/data_memory.h"

#include <algorithm>

namespace korvo::emulator {

DataMemory::DataMemory(size_t size, std::span<const uint8_t> initial) : bytes_(size) {
    std::copy_n(initial.begin(), std::min(size, initial.size()), bytes_.begin());
}

CommandOutcome DataMemory::Transfer(const Parameters &parameters, std::optional<std::string_view> &refusal) {
    uint32_t offset = parameters.Word(0), count = parameters.Word(1), direction = parameters.Word(2);
    if (direction > 1)
        refusal = "direction is neither 0 (read) nor 1 (write)";
    else if (count > kMostChunk)
        refusal = "more than 256 bytes at once";
    else if (uint64_t{offset} + count > bytes_.size())
        refusal = "range past the end of the memory";
    if (refusal) return Result(kCommandRefused);

    if (direction == 1) {
        std::span<const uint8_t> data = parameters.Bytes();
        for (uint32_t i = 0; i < count; ++i)
            bytes_[offset + i] = kDataOffset + i < data.size() ? data[kDataOffset + i] : 0;
        return Result(count);
    }
    // The reply always holds the header and a full chunk, (12 + 256) / 4 = 67 words, whatever the
    // count.
    CommandOutcome outcome{std::vector<uint32_t>((kDataOffset + kMostChunk) / 4)};
    outcome.reply[0] = count;
    outcome.reply[1] = count;
    outcome.reply[2] = direction;
    std::copy_n(bytes_.begin() + offset, count, reinterpret_cast<uint8_t *>(outcome.reply.data()) + kDataOffset);
    return outcome;
}

}  // namespace korvo::emulator
