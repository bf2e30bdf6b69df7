// A named section shared by the processes of the machine. It lives while some process
// holds it: the first opener after everybody let go (or died) finds it all zero.
#pragma once

#include "platform/shared_memory.h"

#include <cstddef>
#include <memory>
#include <string>

namespace korvo::platform {

class NamedSection {
public:
    // Creates the section or opens the one another process holds. Null on failure.
    static std::unique_ptr<NamedSection> Open(const std::string &name, size_t size);
    // Removes the name from the machine; holders keep their view.
    static bool Unlink(const std::string &name);

    void *data() const { return memory_->data(); }
    size_t size() const { return memory_->size(); }

private:
    explicit NamedSection(std::unique_ptr<SharedMemory> memory) : memory_(std::move(memory)) {}

    std::unique_ptr<SharedMemory> memory_;
};

}  // namespace korvo::platform
