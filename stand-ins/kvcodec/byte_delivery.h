// Bytes the pipe made (a JPEG) written into a destination's memory, which the pipe has
// locked for the host: a byte stream keeps their count in its first word and the bytes from
// +256, where kvGetSurfaceData finds exactly them; any other destination takes them from its
// first byte, when its memory is large enough.
#pragma once

#include "core/destination_interfaces.h"

#include <cstdint>
#include <span>

namespace kvcodec {

struct Delivery {
    bool written;
    uint64_t room;  // the bytes the destination has room for
};

Delivery WriteBytes(korvo::IDestinationDescriptor5 &destination, std::span<const uint8_t> bytes);

}  // namespace kvcodec
