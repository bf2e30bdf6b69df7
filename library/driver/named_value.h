// The 64-bit driver's named-value record: name (UTF-16, 252 characters), type, data; and the
// two value requests in that form, sent through a channel's DeviceControl whichever route it takes.
#pragma once

#include "core/com.h"
#include "driver/kernel_interface.h"

#include <vector>

namespace korvo {

// A zeroed record for `dataSize` bytes of data with the name and type filled in;
// E_INVALIDARG for a name of more than 251 characters.
HRESULT BuildNamedValueRecord(const char16_t *name, uint32_t type, uint32_t dataSize, std::vector<uint8_t> &record);

// The value requests of the 64-bit driver: E_FAIL when the driver refuses.
HRESULT SetValueThroughControl(IKernelInterface &channel, const char16_t *name, uint32_t type, const void *data,
                               uint32_t size);
HRESULT GetValueThroughControl(IKernelInterface &channel, const char16_t *name, uint32_t *type, void *data,
                               uint32_t *size);

}  // namespace korvo
