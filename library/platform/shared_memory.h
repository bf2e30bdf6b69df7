// A named POSIX shared-memory object that lives only while some process holds it.
//
// Every holder keeps a shared open-file-description lock on the object itself for as long
// as it holds it; the lock goes with the holder's last descriptor, also when the process is
// killed. An opener first tries the exclusive lock without waiting: when it gets it nobody
// holds the object, so the opener starts it from zero (and lets `startFresh` fill it in)
// and then converts its lock to shared in one step. An opener that cannot get the exclusive
// lock waits for a shared one, which it gets as soon as a starting opener has converted its
// lock, so nobody ever sees an object half started.
//
// The last holder to let go, the one that gets the exclusive lock as it goes, removes the
// name as well. An opener that locked an object whose name went meanwhile drops it and
// opens again. A holder killed before it let go leaves the name to the next last holder.
#pragma once

#include <korvo_base/unique_fd.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace korvo::platform {

// Named objects belong to the machine whose boards they coordinate: the boards of one
// runtime directory. Every object name of that machine starts with this prefix.
std::string SharedMemoryMachinePrefix();

// The shared-memory object name for a named object of one kind ("mutex", "section"): the
// machine prefix, then the name percent-encoded byte by byte (all but letters, digits, '-',
// '_' and '.'), so every name is allowed and distinct names stay distinct.
std::string SharedMemoryName(std::string_view kind, std::string_view name);

class SharedMemory {
public:
    // Creates or opens the object (mode 0660: owner and group only) and maps `size` bytes of
    // it. Null on failure, also when another holder made the object smaller than `size`.
    static std::unique_ptr<SharedMemory> Open(const std::string &objectName, size_t size,
                                              const std::function<bool(void *)> &startFresh = {});
    // Removes the name; holders keep the object they have.
    static bool Unlink(const std::string &objectName);

    SharedMemory(const SharedMemory &) = delete;
    SharedMemory &operator=(const SharedMemory &) = delete;
    ~SharedMemory();

    void *data() const { return data_; }
    size_t size() const { return size_; }

private:
    SharedMemory(std::string name, base::UniqueFd fd, void *data, size_t size)
        : name_(std::move(name)), fd_(std::move(fd)), data_(data), size_(size) {}

    std::string name_;
    base::UniqueFd fd_;  // carries the holder's lock: closed only after the view is gone
    void *data_;
    size_t size_;
};

}  // namespace korvo::platform
