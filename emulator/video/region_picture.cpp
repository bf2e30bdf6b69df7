#include "video/region_picture.h"

#include <korvo_wire/surfaces.h>

#include <algorithm>
#include <cstring>

namespace korvo::emulator {

void RenderRegion(const RegionWork &region, const pattern::Layout &layout, std::span<uint8_t> out,
                  std::vector<uint8_t> &line) {
    std::memset(out.data(), 0, std::min(out.size(), layout.Size()));
    const bool planar = layout.format == wire::kFormatYuv422Planar;
    for (uint32_t index = 0; index < (planar ? 3u : 1u); ++index) {
        const RegionPlane &plane = region.planes[index];
        const pattern::Plane &into = layout.planes[index];
        uint32_t width = std::min(plane.width, into.width), height = std::min(plane.height, into.height);
        line.resize(width);
        for (uint32_t y = 0; y < height; ++y) {
            if (!ReadHost(plane.memory, size_t{y} * plane.pitch, line)) return;  // the memory went away
            if (planar) {
                std::memcpy(out.data() + into.offset + size_t{y} * into.pitch, line.data(), width);
                continue;
            }
            for (uint32_t x = 0; x < width; ++x)
                pattern::PutPixel(layout, x, y, {{line[x], line[x], line[x]}, line[x], 8}, out);
        }
    }
}

}  // namespace korvo::emulator
