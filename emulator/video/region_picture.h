// The region pipe's frame: the rectangle it names, read out of device memory into a
// destination's layout. A planar 4:2:2 destination (0x111) takes the three planes byte for
// byte; any other format takes the luma plane as grey. What the rectangle does not cover of a
// larger destination is zero.
#pragma once

#include "video/pipes.h"

#include <pattern.h>

#include <cstdint>
#include <span>
#include <vector>

namespace korvo::emulator {

// `out` holds at least layout.Size() bytes; `line` is room the copy may use.
void RenderRegion(const RegionWork &region, const pattern::Layout &layout, std::span<uint8_t> out,
                  std::vector<uint8_t> &line);

}  // namespace korvo::emulator
