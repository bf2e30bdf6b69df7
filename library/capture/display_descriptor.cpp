/*
 * Builds the descriptor of a display surface from its DirectDraw pixel format and caps, and writes
 * new picture geometry into it. It then sends the descriptor to the connected board through the
 * owner's ISourceDescriptor.
 */
#include "capture/display_descriptor.h"

#include "core/destination_interfaces.h"

namespace korvo {
namespace {

constexpr uint32_t kGreenOf555 = 0x03E0;

uint32_t RgbFormatCode(const DDPIXELFORMAT &format) {
    switch (format.dwRGBBitCount) {
    case 15: return wire::kFormatRgb555;
    // A 16-bit surface is taken as 5-5-5 when its green mask is the 5-5-5 one, and as 5-6-5
    // otherwise.
    case 16: return format.dwGBitMask == kGreenOf555 ? wire::kFormatRgb555 : wire::kFormatRgb565;
    case 24: return wire::kFormatRgb24;
    case 32: return wire::kFormatRgb32;
    default: return 0;
    }
}

}  // namespace

wire::DestDescriptor SurfaceDescriptor(const DDPIXELFORMAT &format, const DDSCAPS &caps, int32_t x, int32_t y,
                                       int32_t width, int32_t height) {
    wire::DestDescriptor d{};
    d.bitsPerPixel = format.dwRGBBitCount;
    // The YUV flag wins over RGB, and a FourCC counts only when it is YUY2 or UYVY. A YUV-flagged
    // surface is taken as YUY2 whatever its FourCC. Any other format leaves layout, FourCC and
    // code at 0.
    if (format.dwFlags & DDPF_YUV) {
        d.colorLayout = wire::kLayoutYuv;
        d.fourCC = wire::kFourCcYuy2;
    } else if (format.dwFlags & DDPF_RGB) {
        d.colorLayout = wire::kLayoutRgb;
    } else if ((format.dwFlags & DDPF_FOURCC) &&
               (format.dwFourCC == wire::kFourCcYuy2 || format.dwFourCC == wire::kFourCcUyvy)) {
        d.colorLayout = wire::kLayoutYuv;
        d.fourCC = format.dwFourCC;
    }
    if (d.colorLayout == wire::kLayoutYuv)
        d.formatCode = d.fourCC == wire::kFourCcUyvy ? wire::kFormatUyvy : wire::kFormatYuy2;
    else if (format.dwFlags & DDPF_RGB)
        d.formatCode = RgbFormatCode(format);
    // Video memory is given as contiguous, anything else as pageable.
    d.memoryKind = (caps.dwCaps & DDSCAPS_VIDEOMEMORY) ? wire::kMemoryContiguous : wire::kMemoryPageable;
    d.bufferCount = 3;
    for (uint32_t i = 0; i < 3; ++i) {
        d.buffers[i].bits = 8;
        d.buffers[i].bufferIndex = i;
    }
    SetDisplayParams(d, x, y, width, height);
    return d;
}

void SetDisplayParams(wire::DestDescriptor &d, int32_t x, int32_t y, int32_t width, int32_t height) {
    d.originX = x;
    d.originY = y;
    for (wire::BufferRecord &record : d.buffers) {
        record.width = width;
        record.height = height;
    }
}

HRESULT UpdateConnectedSurface(IUnknown *owner, int32_t slot, const wire::DestDescriptor &descriptor) {
    // Before LockMemory names an owner, or while no slot is connected, there is nothing to update.
    if (!owner || slot < 0) return S_OK;
    auto source = QueryAs<ISourceDescriptor>(owner, IID_ISourceDescriptor);
    // An owner that is not a source fails the update.
    return source ? source->UpdateSurface(uint32_t(slot), &descriptor) : E_FAIL;
}

}  // namespace korvo
