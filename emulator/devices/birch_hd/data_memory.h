// A byte memory of the Birch HD's digital receiver that the host reads and writes through
// one command in chunks: the EDID memory (256 bytes) and the HDCP memory (1024 bytes). It
// is the board's, not the program's: what the host wrote outlasts a new program.
//
// The command's block: {offset, count (at most 256), direction (0 read, 1 write), 256 data
// bytes}. The answer's result word is the count moved; a read answers the block with the
// data in place (from byte 12). A range past the memory's end, a count over 256 or another
// direction is refused (-1) and moves nothing.
#pragma once

#include "dsp/command_block.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace korvo::emulator {

class DataMemory {
public:
    static constexpr uint32_t kMostChunk = 256;
    static constexpr uint32_t kDataOffset = 12;

    // The memory holds `initial`, the rest 0.
    DataMemory(size_t size, std::span<const uint8_t> initial);

    // The outcome, and why it was refused when it was.
    CommandOutcome Transfer(const Parameters &parameters, std::optional<std::string_view> &refusal);

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace korvo::emulator
