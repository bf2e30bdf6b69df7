// Named values the driver keeps per board for its host (registry-style: type + data).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvo::emulator {

struct NamedValue {
    uint32_t type;
    std::vector<uint8_t> data;
};

class NamedValues {
public:
    void Set(const std::u16string &name, NamedValue value);
    std::optional<NamedValue> Get(const std::u16string &name);

private:
    std::mutex mutex_;
    std::map<std::u16string, NamedValue> values_;
};

}  // namespace korvo::emulator
