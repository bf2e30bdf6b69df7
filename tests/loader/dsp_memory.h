// Stands in for a board's WriteMemory: keeps every write, and answers reads of what was written.
#pragma once

#include "driver/coff_loader.h"

#include <optional>
#include <vector>

namespace korvo::test {

class FakeDspMemory {
public:
    struct Write {
        uint32_t address;
        std::vector<uint8_t> bytes;
    };

    // Writes succeed until write number `failFrom` (counting from 0); from then on they answer
    // `failure` and store nothing.
    DspMemoryWriter Writer(size_t failFrom = SIZE_MAX, HRESULT failure = E_FAIL);

    const std::vector<Write> &Writes() const { return writes_; }
    size_t Attempts() const { return attempts_; }
    // The bytes the latest write covering the whole range left there; nothing if none covers it.
    std::optional<std::vector<uint8_t>> Read(uint32_t address, size_t length) const;
    std::optional<uint32_t> ReadWord(uint32_t address) const;

private:
    std::vector<Write> writes_;
    size_t attempts_ = 0;
};

}  // namespace korvo::test
