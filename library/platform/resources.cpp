#include "platform/resources.h"

#include <map>

namespace korvo::platform {
namespace {

// Made on first use, since registrations run in the static initialisation of other units.
// Written only while the module loads, before anything looks up, so no lock is needed.
std::map<int, std::span<const uint8_t>> &Table() {
    static std::map<int, std::span<const uint8_t>> table;
    return table;
}

}  // namespace

std::span<const uint8_t> FindResource(int id) {
    auto found = Table().find(id);
    return found == Table().end() ? std::span<const uint8_t>() : found->second;
}

ResourceRegistration::ResourceRegistration(int id, std::span<const uint8_t> data) { Table().emplace(id, data); }

}  // namespace korvo::platform
