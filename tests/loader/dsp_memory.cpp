/*
 * Records every write that the writer lambda accepts, and answers reads by searching those records
 * from newest to oldest.
 */
#include "dsp_memory.h"

namespace korvo::test {

DspMemoryWriter FakeDspMemory::Writer(size_t failFrom, HRESULT failure) {
    return [this, failFrom, failure](uint32_t address, const void *data, uint32_t length) {
        // The counter also rises on failed calls. With failFrom 2, calls 0 and 1 store their bytes
        // and every later call returns failure. The lambda holds this, so it must not outlive the
        // object.
        if (attempts_++ >= failFrom) return failure;
        const uint8_t *bytes = static_cast<const uint8_t *>(data);
        writes_.push_back({address, {bytes, bytes + length}});
        return S_OK;
    };
}

std::optional<std::vector<uint8_t>> FakeDspMemory::Read(uint32_t address, size_t length) const {
    for (auto write = writes_.rbegin(); write != writes_.rend(); ++write) {
        // The check runs in 64 bits so offset plus length cannot wrap. For example, an 8-byte
        // write at 0x100 covers a 4-byte read at 0x104 (4 + 4 <= 8) but not one at 0x106.
        uint64_t offset = uint64_t{address} - write->address;
        if (address < write->address || offset + length > write->bytes.size()) continue;
        auto first = write->bytes.begin() + static_cast<ptrdiff_t>(offset);
        return std::vector<uint8_t>(first, first + static_cast<ptrdiff_t>(length));
    }
    return std::nullopt;
}

std::optional<uint32_t> FakeDspMemory::ReadWord(uint32_t address) const {
    auto bytes = Read(address, 4);
    if (!bytes) return std::nullopt;
    // Little-endian: bytes 01 02 03 04 give 0x04030201.
    return uint32_t{(*bytes)[0]} | uint32_t{(*bytes)[1]} << 8 | uint32_t{(*bytes)[2]} << 16 |
           uint32_t{(*bytes)[3]} << 24;
}

}  // namespace korvo::test
