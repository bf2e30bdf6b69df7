// Copying a destination's image out (GetData), the same for every kind of destination: the
// bytes a byte stream stored, the buffer as it is when the geometry comes from the source,
// or the picture's lines packed one after the other.
#pragma once

#include "core/com.h"

#include <korvo_wire/surfaces.h>

namespace korvo {

// `size` in: the room in `buffer`; out: the bytes the image has (a null `buffer` only asks).
// Too little room (or none) answers E_OUTOFMEMORY with the size needed. Never reads past
// record 0's size when it is known.
HRESULT CopyImageOut(const wire::DestDescriptor &descriptor, uint32_t *size, void *buffer);

}  // namespace korvo
