/*
 * Anonymous private mappings give the memory page-aligned and zero-filled; the destructor unmaps
 * the same length it mapped.
 */
#include "mapped_memory.h"

#include <sys/mman.h>

namespace ddraw {

std::unique_ptr<MappedMemory> MappedMemory::Allocate(size_t bytes) {
    // mmap refuses a zero length.
    if (bytes == 0) return nullptr;
    void *data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) return nullptr;
    return std::unique_ptr<MappedMemory>(new MappedMemory(static_cast<uint8_t *>(data), bytes));
}

MappedMemory::~MappedMemory() { munmap(data_, bytes_); }

}  // namespace ddraw
