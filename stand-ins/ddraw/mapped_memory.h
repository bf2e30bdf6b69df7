// Page-aligned, zeroed memory of a surface that no window shows by itself: an application's
// surface, an overlay's own pixels, the screen when there is no display. Page-aligned, as
// memory the board reaches through a page table is best.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ddraw {

class MappedMemory {
public:
    // Null when the memory cannot be had.
    static std::unique_ptr<MappedMemory> Allocate(size_t bytes);
    MappedMemory(const MappedMemory &) = delete;
    MappedMemory &operator=(const MappedMemory &) = delete;
    ~MappedMemory();

    uint8_t *Data() const { return data_; }

private:
    MappedMemory(uint8_t *data, size_t bytes) : data_(data), bytes_(bytes) {}

    uint8_t *data_;
    size_t bytes_;
};

}  // namespace ddraw
