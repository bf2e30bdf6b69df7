// The descriptor of a display-surface destination (and of its duplicates): what the surface's
// pixel format and memory make of it, new picture parameters, and sending it to the board the
// destination is connected to.
#pragma once

#include "core/com.h"

#include <korvo_wire/surfaces.h>

#include <ddraw.h>

namespace korvo {

// Before it is locked: the surface's pixel format and memory kind, `width` × `height` at
// (x, y), three buffer records of 8 bits without addresses or pitch. The format code is the
// memory destinations' code of the same pixel layout (0 when there is none), so that the DSP
// program knows what it writes.
wire::DestDescriptor SurfaceDescriptor(const DDPIXELFORMAT &format, const DDSCAPS &caps, int32_t x, int32_t y,
                                       int32_t width, int32_t height);

// A new picture: origin and the size in all three buffer records; the pitch stays the
// surface's, which the picture does not change.
void SetDisplayParams(wire::DestDescriptor &descriptor, int32_t x, int32_t y, int32_t width, int32_t height);

// Sends `descriptor` to the board that `owner` (given to LockMemory) stands for, for `slot`;
// nothing to do while there is no owner or no slot.
HRESULT UpdateConnectedSurface(IUnknown *owner, int32_t slot, const wire::DestDescriptor &descriptor);

}  // namespace korvo
