// The raw data resources an installer executable carries inside itself.
#pragma once

#include <cstddef>
#include <span>

namespace korvo::installer {

// The raw data resource with this number carried inside the executable; empty when the
// executable carries none by that number.
std::span<const std::byte> RawDataResource(int id);

}  // namespace korvo::installer
