/*
 * SharedMemory creates an anonymous memfd of fixed size and records its device and inode. Its
 * bytes are reached in one of two ways. ReadAt and WriteAt go through pread and pwrite and refuse
 * ranges outside the size. A Mapping maps a slice shared and read-write, and unmaps it on
 * destruction.
 */
#include "base/shared_memory.h"

#include "base/system_error.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace korvo::emulator {
namespace {

// Compares length with size - offset rather than offset + length with size, so a huge length
// cannot wrap around: offset 8, length SIZE_MAX, size 16 fails.
bool InRange(uint64_t offset, size_t length, uint64_t size) { return offset <= size && length <= size - offset; }

}  // namespace

SharedMemory::SharedMemory(const std::string &name, uint64_t size)
    : fd_(memfd_create(name.c_str(), MFD_CLOEXEC)), size_(size) {
    if (!fd_) ThrowErrno("memfd_create " + name);
    // A new memfd has length 0; ftruncate gives it size bytes, which read as zeros.
    if (ftruncate(fd_.get(), static_cast<off_t>(size)) != 0) ThrowErrno("ftruncate " + name);
    struct stat status {};
    if (fstat(fd_.get(), &status) != 0) ThrowErrno("fstat " + name);
    device_ = status.st_dev;
    inode_ = status.st_ino;
}

bool SharedMemory::ReadAt(uint64_t offset, void *data, size_t length) const {
    if (!InRange(offset, length, size_)) return false;
    auto *bytes = static_cast<char *>(data);
    while (length > 0) {
        ssize_t got = pread(fd_.get(), bytes, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // A short count moves on and tries again. A count of 0 fails rather than looping forever.
        if (got <= 0) return false;
        bytes += got;
        offset += static_cast<uint64_t>(got);
        length -= static_cast<size_t>(got);
    }
    return true;
}

bool SharedMemory::WriteAt(uint64_t offset, const void *data, size_t length) const {
    if (!InRange(offset, length, size_)) return false;
    const auto *bytes = static_cast<const char *>(data);
    while (length > 0) {
        ssize_t put = pwrite(fd_.get(), bytes, length, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        offset += static_cast<uint64_t>(put);
        length -= static_cast<size_t>(put);
    }
    return true;
}

Mapping::Mapping(const SharedMemory &memory, uint64_t offset, size_t length) : size_(length) {
    void *address = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, memory.Fd(), static_cast<off_t>(offset));
    if (address == MAP_FAILED) ThrowErrno("mmap");
    data_ = static_cast<std::byte *>(address);
}

Mapping::~Mapping() { munmap(data_, size_); }

}  // namespace korvo::emulator
