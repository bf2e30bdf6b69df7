// What a format code means for the memory it is written into: the descriptor of a memory
// destination, and how many bytes of it the board writes.
#pragma once

#include <korvo_wire/surfaces.h>

#include <cstdint>

namespace korvo {

// The descriptor of a destination over `buffer` (`size` bytes, 0 when not known) for an
// image of `width` × `height` (-1: taken from the source) in format `formatCode`. Codes
// not known are taken as 32-bit packed RGB. Memory kind and physical addresses are left 0.
wire::DestDescriptor MemoryDescriptor(void *buffer, uint32_t size, int32_t width, int32_t height, uint32_t formatCode);

// Bytes per line of a plane-0 image by the common rule.
uint32_t DefaultPitch(int32_t width, uint32_t bitsPerPixel);

// Bytes from record 0's host address to the end of the last plane the board writes, or 0
// when the geometry is taken from the source.
uint64_t ImageExtent(const wire::DestDescriptor &descriptor);

}  // namespace korvo
