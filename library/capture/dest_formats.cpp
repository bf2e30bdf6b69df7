/*
 * Maps each wire format code to its pixel size, colour layout, FourCC, flags and planar layout.
 * From that it builds the descriptor of a plain memory destination and the byte extent the board
 * writes into it. The public and wire codes are checked equal at compile time, so one table serves
 * both.
 */
#include "capture/dest_formats.h"

#include <korvo/korvo.h>

#include <algorithm>
#include <iterator>
#include <optional>

namespace korvo {
namespace {

using namespace wire;

// The planes of a planar format follow each other: plane 0 holds w × h samples of
// `lumaBytes` bytes; planes 1 and 2 hold (w >> widthShift) × (h >> heightShift) samples of
// `sampleBits` bits in whole bytes, and their pitch value is their width.
struct Planes {
    // Bytes per sample of plane 0: 1 for the 8-bit planar formats, 2 for the 10-bit ones.
    uint32_t lumaBytes;
    // Chroma width is w >> widthShift: 1 halves it, 0 keeps it; heightShift does the same for
    // rows.
    uint32_t widthShift;
    uint32_t heightShift;
    uint32_t sampleBits;
    bool lumaPitchOwn;  // plane 0's pitch is w × lumaBytes, not by the common rule
};

struct Format {
    uint32_t code;
    uint32_t bitsPerPixel;
    ColorLayout layout;
    uint32_t fourCC = 0;
    uint32_t destFlags = 0;
    // Set only for planar formats; the others are a single image described by record 0.
    std::optional<Planes> planes = std::nullopt;
};

// Applications name formats by the public codes, the DSP program by the wire's: one code each.
static_assert(KV_FORMAT_RGB555 == kFormatRgb555);
static_assert(KV_FORMAT_RGB565 == kFormatRgb565);
static_assert(KV_FORMAT_RGB24 == kFormatRgb24);
static_assert(KV_FORMAT_RGB32 == kFormatRgb32);
static_assert(KV_FORMAT_YUV420_PLANAR == kFormatYuv420Planar);
static_assert(KV_FORMAT_UYVY == kFormatUyvy);
static_assert(KV_FORMAT_YUY2 == kFormatYuy2);
static_assert(KV_FORMAT_YUV422_PLANAR == kFormatYuv422Planar);
static_assert(KV_FORMAT_YUV422_PLANAR10 == kFormatYuv422Planar10);
static_assert(KV_FORMAT_MONO8 == kFormatMono8);
static_assert(KV_FORMAT_MONO10 == kFormatMono10);
static_assert(KV_FORMAT_MONO12 == kFormatMono12);
static_assert(KV_FORMAT_MONO14 == kFormatMono14);
static_assert(KV_FORMAT_MONO16 == kFormatMono16);
static_assert(KV_FORMAT_BYTE_STREAM == kFormatByteStream);
static_assert(KV_FORMAT_MONO8_FLAGGED == kFormatMono8Flagged);
static_assert(KV_FORMAT_RGB_PLANAR == kFormatRgbPlanar);
static_assert(KV_FORMAT_YUV444_PLANAR == kFormatYuv444Planar);
static_assert(KV_FORMAT_YUV444_PLANAR10 == kFormatYuv444Planar10);
static_assert(KV_FORMAT_RGB24_ALT == kFormatRgb24Alt);

// Used for any code not in kFormats.
constexpr Format kPackedRgb32 = {kFormatRgb32, 32, kLayoutRgb};

constexpr Format kFormats[] = {
    {kFormatRgb555, 15, kLayoutRgb},
    {kFormatRgb565, 16, kLayoutRgb},
    {kFormatRgb24, 24, kLayoutRgb},
    {kFormatYuv420Planar, 16, kLayoutYuv, 0, 0, Planes{1, 1, 1, 8, true}},
    {kFormatUyvy, 16, kLayoutYuv, kFourCcUyvy},
    {kFormatYuy2, 16, kLayoutYuv, kFourCcYuy2},
    {kFormatYuv422Planar, 16, kLayoutYuv, 0, 0, Planes{1, 1, 0, 8, true}},
    {kFormatYuv422Planar10, 10, kLayoutYuv, 0, 0, Planes{2, 1, 0, 10, true}},
    {kFormatMono8, 8, kLayoutMono},
    {kFormatMono10, 10, kLayoutMono},
    {kFormatMono12, 12, kLayoutMono},
    {kFormatMono14, 14, kLayoutMono},
    {kFormatMono16, 16, kLayoutMono},
    {kFormatByteStream, 8, kLayoutByteStream},
    {kFormatMono8Flagged, 8, kLayoutMono, 0, kDestFlagContainerMode6},
    {kFormatRgbPlanar, 24, kLayoutRgb, 0, 0, Planes{1, 0, 0, 8, true}},
    {kFormatYuv444Planar, 24, kLayoutYuv, 0, 0, Planes{1, 0, 0, 8, false}},
    {kFormatYuv444Planar10, 48, kLayoutYuv, 0, 0, Planes{2, 0, 0, 10, false}},
    {kFormatRgb24Alt, 24, kLayoutRgb},
};

const Format &FormatOf(uint32_t code) {
    auto found = std::ranges::find(kFormats, code, &Format::code);
    // An unknown code gets 32 bits per pixel and RGB layout, but the descriptor still carries the
    // code it was given, since MemoryDescriptor stores that code.
    return found == std::end(kFormats) ? kPackedRgb32 : *found;
}

// Rounds up to whole bytes: 15 bits give 2, 10 give 2, 24 give 3.
uint32_t SampleBytes(uint32_t bits) { return (bits + 7) / 8; }

// Worked for a 640 × 480 YUV420 planar image: plane 0 has pitch 640 and 307200 bytes. Planes 1 and
// 2 are 320 × 240 with pitch 320, at offsets 307200 and 384000.
void DescribePlanes(DestDescriptor &d, const Planes &planes, uint64_t address, int32_t width, int32_t height) {
    const uint32_t w = uint32_t(width), h = uint32_t(height);
    if (planes.lumaPitchOwn) d.buffers[0].pitch = w * planes.lumaBytes;
    const uint32_t planeWidth = w >> planes.widthShift, planeHeight = h >> planes.heightShift;
    uint64_t offset = uint64_t(w) * h * planes.lumaBytes;
    for (int k : {1, 2}) {
        BufferRecord &plane = d.buffers[k];
        plane.bits = planes.sampleBits;
        plane.width = int32_t(planeWidth);
        plane.height = int32_t(planeHeight);
        plane.pitch = planeWidth;
        plane.hostAddress = address + offset;
        // Each plane starts right after the one before it.
        offset += uint64_t(planeWidth) * planeHeight * SampleBytes(planes.sampleBits);
    }
}

}  // namespace

uint32_t DefaultPitch(int32_t width, uint32_t bitsPerPixel) {
    // A zero or negative width, such as -1 for geometry from the source, gives pitch 0.
    return width > 0 ? uint32_t(width) * SampleBytes(bitsPerPixel) : 0;
}

DestDescriptor MemoryDescriptor(void *buffer, uint32_t size, int32_t width, int32_t height, uint32_t formatCode) {
    const Format &format = FormatOf(formatCode);
    DestDescriptor d{};
    d.bitsPerPixel = format.bitsPerPixel;
    d.colorLayout = format.layout;
    d.bufferCount = 1;
    // Only the flagged mono format carries a flag from the table.
    d.destFlags = format.destFlags;
    d.fourCC = format.fourCC;
    d.formatCode = formatCode;
    BufferRecord &image = d.buffers[0];
    image.bits = format.bitsPerPixel;
    image.width = width;
    image.height = height;
    image.pitch = DefaultPitch(width, format.bitsPerPixel);
    image.hostAddress = reinterpret_cast<uintptr_t>(buffer);
    image.size = size;
    if (format.planes) {
        d.planar = 1;
        // The planes' places follow from the geometry; taken from the source, they are not known.
        if (width > 0 && height > 0) DescribePlanes(d, *format.planes, image.hostAddress, width, height);
    }
    return d;
}

uint64_t ImageExtent(const DestDescriptor &d) {
    const BufferRecord &image = d.buffers[0];
    // Geometry taken from the source (-1) has no known extent, so 0.
    if (image.width < 0 || image.height < 0) return 0;
    uint64_t extent = uint64_t(image.pitch) * uint32_t(image.height);
    if (!d.planar) return extent;
    for (const BufferRecord &plane : {d.buffers[1], d.buffers[2]}) {
        // Planes never described (width left 0) are skipped.
        if (plane.width <= 0 || plane.height <= 0) continue;
        const uint64_t bytes = uint64_t(uint32_t(plane.width)) * uint32_t(plane.height) * SampleBytes(plane.bits);
        // A plane's host address minus record 0's gives its offset. The largest of plane 0's span
        // and each plane's end wins: 460800 for the 640 × 480 YUV420 case.
        extent = std::max(extent, plane.hostAddress - image.hostAddress + bytes);
    }
    return extent;
}

}  // namespace korvo
