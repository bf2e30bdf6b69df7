// Whole fresh pages of this process's memory, for buffers a host locks page by page.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace korvo::test {

class PageBuffer {
public:
    static constexpr size_t kPageSize = 4096;

    explicit PageBuffer(size_t pages)
        : size_(pages * kPageSize),
          data_(static_cast<uint8_t *>(
              mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {}
    PageBuffer(const PageBuffer &) = delete;
    PageBuffer &operator=(const PageBuffer &) = delete;
    ~PageBuffer() { munmap(data_, size_); }
    uint8_t *Data() const { return data_; }

private:
    size_t size_;
    uint8_t *data_;
};

}  // namespace korvo::test
