/*
 * Keeps a board's named values in a map guarded by one mutex; Set replaces any earlier value, and
 * Get returns a copy or empty.
 */
#include "board/named_values.h"

namespace korvo::emulator {

void NamedValues::Set(const std::u16string &name, NamedValue value) {
    std::lock_guard lock(mutex_);
    values_[name] = std::move(value);
}

std::optional<NamedValue> NamedValues::Get(const std::u16string &name) {
    std::lock_guard lock(mutex_);
    auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

}  // namespace korvo::emulator
