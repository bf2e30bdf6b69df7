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

// Whether `objectName` still names the object open on `fd`: the last holder of an object
// removes its name, and an opener that got the object just before may hold it only after.
bool StillNamed(const std::string &objectName, int fd) {
    base::UniqueFd named(shm_open(objectName.c_str(), O_RDONLY, 0));
    struct stat mine, current;
    return named && fstat(fd, &mine) == 0 && fstat(named.get(), &current) == 0 && mine.st_dev == current.st_dev &&
           mine.st_ino == current.st_ino;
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
    base::UniqueFd fd;
    bool fresh = false;
    // Once locked, the object cannot lose its name any more: only a holder that finds
    // itself the last one (the exclusive lock) removes it.
    do {
        fd = CreateOrOpen(objectName);
        if (!fd) return nullptr;
        fresh = Lock(fd.get(), F_WRLCK, false);
        if (!fresh && !Lock(fd.get(), F_RDLCK, true)) return nullptr;
    } while (!StillNamed(objectName, fd.get()));
    if (fresh) {
        if (!StartFromZero(fd.get(), size)) return nullptr;
    } else if (!HasAtLeast(fd.get(), size)) {
        return nullptr;
    }

    void *data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    if (data == MAP_FAILED) return nullptr;
    std::unique_ptr<SharedMemory> memory(new SharedMemory(objectName, std::move(fd), data, size));
    if (fresh) {
        // Nobody can get in until the lock turns shared, so a failed start is simply
        // dropped: closing the descriptor frees the object for the next opener.
        if (startFresh && !startFresh(data)) return nullptr;
        if (!Lock(memory->fd_.get(), F_RDLCK, false)) return nullptr;
    }
    return memory;
}

bool SharedMemory::Unlink(const std::string &objectName) { return shm_unlink(objectName.c_str()) == 0; }

SharedMemory::~SharedMemory() {
    munmap(data_, size_);
    // The last holder takes the name away with the object, so nothing of it stays on the
    // machine; a holder that cannot have the object alone leaves it to the others.
    if (Lock(fd_.get(), F_WRLCK, false)) shm_unlink(name_.c_str());
}

}  // namespace korvo::platform
