// The destination formats korvosrc offers, by their GStreamer names: which board format code
// delivers each and how a frame of it lies in the destination's memory. Formats GStreamer has
// no name for (the 10-bit planar ones, the flagged and byte-stream codes) are left out.
#pragma once

#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstddef>
#include <span>

namespace korvo::gst {

struct DestinationFormat {
    GstVideoFormat video;
    int code;                // the destination format code the board writes
    int planes;              // 1 packed, 3 planar
    int bytesPerPixel;       // of the first plane
    int chromaWidthDivisor;  // of the second and third planes
    int chromaHeightDivisor;
};

// In the order caps negotiation prefers them.
std::span<const DestinationFormat> DestinationFormats();
const DestinationFormat *FindDestinationFormat(GstVideoFormat video);

// Where the planes of one frame lie: the board packs rows and planes with no padding.
struct FrameLayout {
    int planes = 1;
    gsize offset[GST_VIDEO_MAX_PLANES] = {};
    gint stride[GST_VIDEO_MAX_PLANES] = {};
    gsize size = 0;  // bytes from the start to the end of the last plane
};
FrameLayout LayoutOf(const DestinationFormat &format, int width, int height);

// video/x-raw in every offered format, any size the board takes and any rate (the caller
// narrows the rate to the source's).
GstCaps *AllDestinationCaps();

}  // namespace korvo::gst
