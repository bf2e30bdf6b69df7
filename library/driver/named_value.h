// The driver's named-value record: name (UTF-16, 252 characters), type, data.
#pragma once

#include "core/com.h"

#include <vector>

namespace korvo {

// A zeroed record for `dataSize` bytes of data with the name and type filled in;
// E_INVALIDARG for a name of more than 251 characters.
HRESULT BuildNamedValueRecord(const char16_t *name, uint32_t type, uint32_t dataSize, std::vector<uint8_t> &record);

}  // namespace korvo
