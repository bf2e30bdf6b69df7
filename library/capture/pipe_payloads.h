// A board pipe's payload as the DSP receives it. Most pipes take it as the application gave
// it; two name device memory by handle, which only the host knows, and so are converted:
// code 12's word 3 becomes the block's bus address, and the region pipe's rectangle (of a
// planar 4:2:2 image in device memory) becomes the rectangle of each plane with its address.
#pragma once

#include "core/com.h"

#include <korvo_wire/pipes.h>

#include <cstdint>
#include <span>

namespace korvo {

// Fills `area` (zero-filled by the caller) from `payload` for a pipe of `code`. Fails for a
// device memory handle that does not resolve and for a region of any format but 0x111.
HRESULT ConvertPipePayload(uint32_t code, std::span<const uint8_t> payload, uint8_t (&area)[wire::kPipePayloadMax]);

}  // namespace korvo
