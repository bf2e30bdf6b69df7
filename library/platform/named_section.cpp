/*
 * Builds named sections on SharedMemory under the name SharedMemoryName gives for the kind
 * "section", and passes a null from SharedMemory::Open straight through as failure.
 */
#include "platform/named_section.h"

namespace korvo::platform {
namespace {

std::string ObjectName(const std::string &name) { return SharedMemoryName("section", name); }

}  // namespace

std::unique_ptr<NamedSection> NamedSection::Open(const std::string &name, size_t size) {
    auto memory = SharedMemory::Open(ObjectName(name), size);
    if (!memory) return nullptr;
    return std::unique_ptr<NamedSection>(new NamedSection(std::move(memory)));
}

bool NamedSection::Unlink(const std::string &name) { return SharedMemory::Unlink(ObjectName(name)); }

}  // namespace korvo::platform
