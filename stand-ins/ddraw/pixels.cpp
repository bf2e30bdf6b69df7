/*
 * Converts between surface pixel formats and pixel layouts, and draws one picture into another
 * with nearest-pixel scaling. StretchInto checks the source rectangle and both layouts, then maps
 * each target pixel back to one source pixel. A Reader turns that pixel (grey, packed YUV or
 * masked RGB) into 8-bit RGB, and one Channel per target mask packs it again; PixelOf packs a
 * colour with the same Channels.
 */
#include "pixels.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace ddraw {
namespace {

struct Rgb {
    uint8_t r, g, b;
};

// One channel of a mask: where it sits and how wide it is.
struct Channel {
    // Treats the mask as one run of bits: 0xF800 gives shift 11 and bits 5. A zero mask gives bits
    // 0, and Read and Write then give 0.
    uint32_t shift, bits;
    explicit Channel(uint32_t mask)
        : shift(mask ? uint32_t(std::countr_zero(mask)) : 0), bits(uint32_t(std::popcount(mask))) {}
    uint8_t Read(uint32_t pixel) const {
        if (bits == 0) return 0;
        const uint32_t value = (pixel >> shift) & ((1u << bits) - 1);
        // Wider channels keep their top 8 bits. Narrower ones are scaled so their top value
        // reaches 255: 16 out of 5 bits gives 16 * 255 / 31 = 131.
        return bits >= 8 ? uint8_t(value >> (bits - 8)) : uint8_t(value * 255 / ((1u << bits) - 1));
    }
    uint32_t Write(uint8_t level) const {
        if (bits == 0) return 0;
        // The reverse of Read: 255 in a 5-bit channel becomes 255 >> 3 = 31 at the shift. A wider
        // channel gets the level in its top 8 bits, with zeros below.
        return bits >= 8 ? uint32_t(level) << (bits - 8) << shift : uint32_t(level >> (8 - bits)) << shift;
    }
};

uint8_t Clamp(int value) { return uint8_t(std::clamp(value, 0, 255)); }

Rgb FromYuv(int y, int u, int v) {
    // Fixed point with 8 fraction bits, rounded by adding 128 before the shift. Y 16 with U = V =
    // 128 gives 0 on every channel, and Y 235 gives (298 * 219 + 128) >> 8 = 255.
    const int c = 298 * (y - 16), d = u - 128, e = v - 128;
    return {Clamp((c + 409 * e + 128) >> 8), Clamp((c - 100 * d - 208 * e + 128) >> 8),
            Clamp((c + 516 * d + 128) >> 8)};
}

uint32_t ReadLittle(const uint8_t *at, uint32_t bytes) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes; ++i) value |= uint32_t(at[i]) << (8 * i);
    return value;
}

class Reader {
public:
    explicit Reader(const PixelLayout &layout)
        : layout_(layout), red_(layout.redMask), green_(layout.greenMask), blue_(layout.blueMask) {}

    Rgb At(const uint8_t *row, int32_t x) const {
        switch (layout_.kind) {
        case PixelLayout::Kind::kGrey: return {row[x], row[x], row[x]};
        case PixelLayout::Kind::kUyvy: {
            // Two pixels share four bytes and one U, V pair, with U at byte 0, V at 2 and Y at 1
            // and 3. For example, x 5 reads the group at byte 8 and, being odd, its second Y.
            const uint8_t *pair = row + (x / 2) * 4;
            return FromYuv(pair[x % 2 ? 3 : 1], pair[0], pair[2]);
        }
        case PixelLayout::Kind::kYuy2: {
            const uint8_t *pair = row + (x / 2) * 4;
            return FromYuv(pair[x % 2 ? 2 : 0], pair[1], pair[3]);
        }
        case PixelLayout::Kind::kRgb: break;
        }
        const uint32_t bytes = layout_.BytesPerPixel();
        // Masked RGB is read low byte first, BytesPerPixel bytes from x times that size.
        const uint32_t pixel = ReadLittle(row + size_t(x) * bytes, bytes);
        return {red_.Read(pixel), green_.Read(pixel), blue_.Read(pixel)};
    }

private:
    PixelLayout layout_;
    Channel red_, green_, blue_;
};

bool Draws(const PixelLayout &layout) {
    // Packed YUV and grey draw with no further check; RGB needs 8 to 32 bits and all three masks
    // set.
    if (layout.kind != PixelLayout::Kind::kRgb) return true;
    return layout.bitsPerPixel >= 8 && layout.bitsPerPixel <= 32 && layout.redMask && layout.greenMask &&
           layout.blueMask;
}

}  // namespace

std::optional<PixelLayout> RgbLayout(uint32_t bitsPerPixel) {
    switch (bitsPerPixel) {
    // Reports 16 bits per pixel, the storage size, with 5-5-5 masks.
    case 15: return PixelLayout{PixelLayout::Kind::kRgb, 16, 0x7C00, 0x03E0, 0x001F};
    case 16: return PixelLayout{PixelLayout::Kind::kRgb, 16, 0xF800, 0x07E0, 0x001F};
    case 24:
    case 32: return PixelLayout{PixelLayout::Kind::kRgb, bitsPerPixel, 0xFF0000, 0x00FF00, 0x0000FF};
    default: return std::nullopt;
    }
}

std::optional<PixelLayout> LayoutOf(const DDPIXELFORMAT &format) {
    // The FourCC flag is tested before the RGB flag, so a format with both is read by its FourCC.
    if (format.dwFlags & DDPF_FOURCC) {
        if (format.dwFourCC == FOURCC_UYVY) return PixelLayout{PixelLayout::Kind::kUyvy, 16};
        if (format.dwFourCC == FOURCC_YUY2) return PixelLayout{PixelLayout::Kind::kYuy2, 16};
        // No FourCC: a plain RGB format given by its bit count, as overlays are asked for.
        if (format.dwFourCC == 0) return RgbLayout(format.dwRGBBitCount);
        return std::nullopt;
    }
    if (format.dwFlags & DDPF_RGB) return RgbLayout(format.dwRGBBitCount);
    return std::nullopt;
}

DDPIXELFORMAT PixelFormatOf(const PixelLayout &layout) {
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    format.dwRGBBitCount = layout.bitsPerPixel;
    switch (layout.kind) {
    case PixelLayout::Kind::kUyvy: format.dwFlags = DDPF_FOURCC, format.dwFourCC = FOURCC_UYVY; break;
    case PixelLayout::Kind::kYuy2: format.dwFlags = DDPF_FOURCC, format.dwFourCC = FOURCC_YUY2; break;
    case PixelLayout::Kind::kGrey:
    case PixelLayout::Kind::kRgb:
        format.dwFlags = DDPF_RGB;
        format.dwRBitMask = layout.redMask;
        format.dwGBitMask = layout.greenMask;
        format.dwBBitMask = layout.blueMask;
        break;
    }
    return format;
}

uint32_t PixelOf(const PixelLayout &layout, uint32_t rgb) {
    // For example, 0xFF8000 in 5-6-5 gives 31 << 11, 32 << 5 and 0, which is 0xFC00.
    return Channel(layout.redMask).Write(uint8_t(rgb >> 16)) | Channel(layout.greenMask).Write(uint8_t(rgb >> 8)) |
           Channel(layout.blueMask).Write(uint8_t(rgb));
}

bool StretchInto(const SourcePicture &source, const RECT &from, const TargetPicture &target) {
    if (from.left < 0 || from.top < 0 || from.right > source.width || from.bottom > source.height ||
        from.left >= from.right || from.top >= from.bottom)
        return false;
    // The target must be masked RGB, since pixels are written only through its three Channels.
    if (!Draws(source.layout) || target.layout.kind != PixelLayout::Kind::kRgb || !Draws(target.layout)) return false;
    const Reader reader(source.layout);
    const Channel red(target.layout.redMask), green(target.layout.greenMask), blue(target.layout.blueMask);
    const uint32_t bytes = target.layout.BytesPerPixel();
    const int64_t fromWidth = from.right - from.left, fromHeight = from.bottom - from.top;
    // A zero or negative target width leaves nothing to draw, and the call still returns true.
    std::vector<int32_t> columns(size_t(std::max(target.width, 0)));
    // Each target column maps to from.left + x * fromWidth / width, in 64 bits and once for all
    // rows. 100 source columns into 50 give 0, 2, ..., 98; 10 into 20 give 0, 0, 1, ..., 9. The
    // result stays below from.right.
    for (int32_t x = 0; x < target.width; ++x) columns[size_t(x)] = int32_t(from.left + x * fromWidth / target.width);
    for (int32_t y = 0; y < target.height; ++y) {
        const int64_t sourceY = from.top + y * fromHeight / target.height;
        // A negative pitch steps backwards through memory for lower rows.
        const uint8_t *in = source.data + sourceY * source.pitch;
        uint8_t *out = target.data + size_t(y) * target.pitch;
        for (int32_t x = 0; x < target.width; ++x, out += bytes) {
            const Rgb c = reader.At(in, columns[size_t(x)]);
            const uint32_t pixel = red.Write(c.r) | green.Write(c.g) | blue.Write(c.b);
            // Bytes go out low byte first, or in reverse when the target stores the most
            // significant byte first.
            for (uint32_t i = 0; i < bytes; ++i)
                out[target.mostSignificantFirst ? bytes - 1 - i : i] = uint8_t(pixel >> (8 * i));
        }
    }
    return true;
}

}  // namespace ddraw
