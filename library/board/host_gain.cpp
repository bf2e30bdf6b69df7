/*
 * Builds a 256-entry lookup table from a gain and an offset, then rewrites chosen 8-bit samples of
 * an image through it. The format code picks which bytes of each pixel group are changed. Packed
 * formats are walked line by line using the pitch, while planar YUV formats change only the
 * leading luma plane.
 */
#include "board/host_gain.h"

#include <korvo_wire/surfaces.h>

#include <algorithm>
#include <array>

namespace korvo {
namespace {

using Table = std::array<uint8_t, 256>;

Table MakeTable(uint8_t gain, uint8_t offset) {
    Table table;
    // Gain 128 is unit gain and offset 128 adds nothing, so the pair 128, 128 maps each v to
    // itself. With gain 255 and v 200, (255*200)>>7 is 398, which is clamped to 255. With offset
    // 0, 128 is subtracted before the clamp.
    for (int v = 0; v < 256; ++v) table[v] = uint8_t(std::clamp((int(offset) - 128) + ((int(gain) * v) >> 7), 0, 255));
    return table;
}

// Applies `table` to the bytes of each `groupBytes`-byte group marked in `mask`.
void MapGroups(const ImageView &image, const Table &table, uint32_t groupBytes, uint32_t groupsPerLine, uint32_t mask) {
    for (uint32_t y = 0; y < image.height; ++y) {
        uint8_t *line = image.data + size_t(y) * image.pitch;
        for (uint32_t g = 0; g < groupsPerLine; ++g, line += groupBytes)
            for (uint32_t b = 0; b < groupBytes; ++b)
                if (mask & (1u << b)) line[b] = table[line[b]];
    }
}

}  // namespace

void ApplyHostGain(const ImageView &image, uint8_t gain, uint8_t offset) {
    // A null image, or the neutral pair, returns before any table is built.
    if (!image.data || (gain == kNeutralHostAdjustment && offset == kNeutralHostAdjustment)) return;
    const Table table = MakeTable(gain, offset);
    switch (image.formatCode) {
    case wire::kFormatRgb24: MapGroups(image, table, 3, image.width, 0b111); break;
    // Only the first three bytes of each 4-byte pixel change, and the fourth byte keeps its value.
    case wire::kFormatRgb32: MapGroups(image, table, 4, image.width, 0b0111); break;
    // A 4-byte group holds two pixels, hence width / 2, and mask 0b1010 picks bytes 1 and 3, which
    // are the luma bytes.
    case wire::kFormatUyvy: MapGroups(image, table, 4, image.width / 2, 0b1010); break;
    // Same grouping as UYVY, but mask 0b0101 picks bytes 0 and 2.
    case wire::kFormatYuy2: MapGroups(image, table, 4, image.width / 2, 0b0101); break;
    case wire::kFormatYuv420Planar:
    case wire::kFormatYuv422Planar:
    case wire::kFormatYuv444Planar: {
        uint8_t *luma = image.data;
        // The luma plane is taken as exactly width*height contiguous bytes, and pitch is not used
        // here.
        std::transform(luma, luma + size_t(image.width) * image.height, luma, [&](uint8_t v) { return table[v]; });
        break;
    }
    default: break;
    }
}

}  // namespace korvo
