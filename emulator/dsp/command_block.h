// A command as the DSP program takes it from the mailbox and answers it: the parameter
// block the host wrote, and the outcome the program writes back. Header-only and free of
// the rest of the program, so that the per-model parts in devices/ answer commands in the
// same terms as the program's own table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace korvo::emulator {

struct CommandOutcome {
    std::vector<uint32_t> reply;  // its first word is the result word
    bool shutDown = false;        // the program answers no more commands
};

inline constexpr int32_t kCommandRefused = -1;

inline CommandOutcome Result(int32_t result) { return {{static_cast<uint32_t>(result)}}; }
inline CommandOutcome Result(uint32_t result) { return {{result}}; }

// The parameter block as the host wrote it; words past its length read as 0.
class Parameters {
public:
    explicit Parameters(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint32_t Word(size_t index) const {
        uint32_t value = 0;
        if ((index + 1) * 4 <= bytes_.size()) std::memcpy(&value, bytes_.data() + index * 4, sizeof value);
        return value;
    }
    template <class Record>
    Record As() const {
        Record record{};
        std::memcpy(&record, bytes_.data(), std::min(sizeof record, bytes_.size()));
        return record;
    }
    std::span<const uint8_t> Bytes() const { return bytes_; }
    // `count` bytes from `offset`, fewer where the block ends.
    std::span<const uint8_t> Bytes(size_t offset, size_t count) const {
        if (offset >= bytes_.size()) return {};
        return bytes_.subspan(offset, std::min(count, bytes_.size() - offset));
    }

private:
    std::span<const uint8_t> bytes_;
};

}  // namespace korvo::emulator
