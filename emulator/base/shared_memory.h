// Anonymous shared-memory objects (memfd) and mappings of them. The descriptors
// travel to host processes, which map the same pages.
#pragma once

#include <korvo_base/unique_fd.h>

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvo::emulator {

class SharedMemory {
public:
    // Throws std::system_error when the object cannot be made.
    SharedMemory(const std::string &name, uint64_t size);

    int Fd() const { return fd_.get(); }
    uint64_t Size() const { return size_; }
    // Identity of the object as /proc/<pid>/maps shows it.
    dev_t Device() const { return device_; }
    ino_t Inode() const { return inode_; }

    // Byte access without a mapping; false when the range is outside the object.
    bool ReadAt(uint64_t offset, void *data, size_t length) const;
    bool WriteAt(uint64_t offset, const void *data, size_t length) const;

private:
    base::UniqueFd fd_;
    uint64_t size_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// A shared read-write mapping of a SharedMemory object, whole or `length` bytes from
// `offset` (a multiple of the page size).
class Mapping {
public:
    explicit Mapping(const SharedMemory &memory) : Mapping(memory, 0, memory.Size()) {}
    Mapping(const SharedMemory &memory, uint64_t offset, size_t length);
    Mapping(const Mapping &) = delete;
    Mapping &operator=(const Mapping &) = delete;
    ~Mapping();

    std::byte *Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    std::byte *data_;
    size_t size_;
};

}  // namespace korvo::emulator
