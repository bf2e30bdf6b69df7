#include "platform/shared_memory.h"

#include <korvo_base/runtime_dir.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace korvo::platform {
namespace {

constexpr mode_t kMode = 0660;

bool IsPlain(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

// Creates the object with exactly mode 0660 whatever the umask, or opens the existing one.
base::UniqueFd CreateOrOpen(const std::string &objectName) {
    for (;;) {
        base::UniqueFd fd(shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_EXCL, kMode));
        if (fd) {
            if (fchmod(fd.get(), kMode) != 0) return {};
            return fd;
        }
        if (errno != EEXIST) return {};
        fd.reset(shm_open(objectName.c_str(), O_RDWR, 0));
        if (fd || errno != ENOENT) return fd;
        // Unlinked between the two calls: create it anew.
    }
}

bool Lock(int fd, short type, bool wait) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;  // start 0, length 0: the whole object
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool StartFromZero(int fd, size_t size) {
    return ftruncate(fd, 0) == 0 && ftruncate(fd, static_cast<off_t>(size)) == 0;
}

bool HasAtLeast(int fd, size_t size) {
    struct stat st;
    return fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) >= size;
}

}  // namespace

std::string SharedMemoryMachinePrefix() {
    uint32_t hash = 2166136261u;  // FNV-1a of the runtime directory
    for (unsigned char c : base::RuntimeDirectory()) hash = (hash ^ c) * 16777619u;
    char prefix[32];
    snprintf(prefix, sizeof prefix, "/korvo-%08x-", hash);
    return prefix;
}

std::string SharedMemoryName(std::string_view kind, std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result = SharedMemoryMachinePrefix();
    result.append(kind).push_back('-');
    for (unsigned char c : name) {
        if (IsPlain(c)) {
            result.push_back(static_cast<char>(c));
        } else {
            result.push_back('%');
            result.push_back(kHex[c >> 4]);
            result.push_back(kHex[c & 0xF]);
        }
    }
    return result;
}

std::unique_ptr<SharedMemory> SharedMemory::Open(const std::string &objectName, size_t size,
                                                 const std::function<bool(void *)> &startFresh) {
    base::UniqueFd fd = CreateOrOpen(objectName);
    if (!fd) return nullptr;

    bool fresh = Lock(fd.get(), F_WRLCK, false);
    if (fresh) {
        if (!StartFromZero(fd.get(), size)) return nullptr;
    } else if (!Lock(fd.get(), F_RDLCK, true) || !HasAtLeast(fd.get(), size)) {
        return nullptr;
    }

    void *data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    if (data == MAP_FAILED) return nullptr;
    std::unique_ptr<SharedMemory> memory(new SharedMemory(std::move(fd), data, size));
    if (fresh) {
        // Nobody can get in until the lock turns shared, so a failed start is simply
        // dropped: closing the descriptor frees the object for the next opener.
        if (startFresh && !startFresh(data)) return nullptr;
        if (!Lock(memory->fd_.get(), F_RDLCK, false)) return nullptr;
    }
    return memory;
}

bool SharedMemory::Unlink(const std::string &objectName) { return shm_unlink(objectName.c_str()) == 0; }

SharedMemory::~SharedMemory() { munmap(data_, size_); }

}  // namespace korvo::platform
