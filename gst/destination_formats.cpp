/*
 * Holds the offered formats in preference order and derives from them both the caps korvosrc
 * advertises and the memory layout of a frame. FindDestinationFormat maps a negotiated
 * GstVideoFormat back to its entry. LayoutOf turns that entry and the negotiated size into plane
 * offsets, strides and a total size.
 */
#include "destination_formats.h"

#include <korvo/korvo.h>

namespace korvo::gst {
namespace {

// The board's smallest and largest destinations.
constexpr int kMinSide = 16;
constexpr int kMaxSide = 8192;

// Colour first, so that a pipeline that asks for nothing in particular shows the colour the
// board captures; the grey formats follow for the machine-vision pipelines that name them.
const DestinationFormat kFormats[] = {
    {GST_VIDEO_FORMAT_BGRx, KV_FORMAT_RGB32, 1, 4, 1, 1},
    {GST_VIDEO_FORMAT_BGR, KV_FORMAT_RGB24, 1, 3, 1, 1},
    {GST_VIDEO_FORMAT_RGB, KV_FORMAT_RGB24_ALT, 1, 3, 1, 1},
    {GST_VIDEO_FORMAT_UYVY, KV_FORMAT_UYVY, 1, 2, 1, 1},
    {GST_VIDEO_FORMAT_YUY2, KV_FORMAT_YUY2, 1, 2, 1, 1},
    {GST_VIDEO_FORMAT_I420, KV_FORMAT_YUV420_PLANAR, 3, 1, 2, 2},
    {GST_VIDEO_FORMAT_Y42B, KV_FORMAT_YUV422_PLANAR, 3, 1, 2, 1},
    {GST_VIDEO_FORMAT_Y444, KV_FORMAT_YUV444_PLANAR, 3, 1, 1, 1},
    {GST_VIDEO_FORMAT_RGBP, KV_FORMAT_RGB_PLANAR, 3, 1, 1, 1},
    {GST_VIDEO_FORMAT_RGB16, KV_FORMAT_RGB565, 1, 2, 1, 1},
    {GST_VIDEO_FORMAT_RGB15, KV_FORMAT_RGB555, 1, 2, 1, 1},
    {GST_VIDEO_FORMAT_GRAY8, KV_FORMAT_MONO8, 1, 1, 1, 1},
    {GST_VIDEO_FORMAT_GRAY16_LE, KV_FORMAT_MONO16, 1, 2, 1, 1},
};

}  // namespace

std::span<const DestinationFormat> DestinationFormats() { return kFormats; }

const DestinationFormat *FindDestinationFormat(GstVideoFormat video) {
    for (const DestinationFormat &format : kFormats)
        if (format.video == video) return &format;
    // A format not in the table, so not offered.
    return nullptr;
}

FrameLayout LayoutOf(const DestinationFormat &format, int width, int height) {
    FrameLayout layout;
    layout.planes = format.planes;
    layout.stride[0] = width * format.bytesPerPixel;
    // Example: I420 at 640x480 gives a first plane of 640 x 480 = 307200 bytes, then chroma planes
    // at offsets 307200 and 384000, each with stride 320 and 76800 bytes, for a size of 460800.
    layout.size = gsize(layout.stride[0]) * height;
    for (int plane = 1; plane < format.planes; ++plane) {
        layout.offset[plane] = layout.size;
        // Integer division, so for an odd width or height the chroma planes round down.
        layout.stride[plane] = width / format.chromaWidthDivisor;
        layout.size += gsize(layout.stride[plane]) * (height / format.chromaHeightDivisor);
    }
    return layout;
}

GstCaps *AllDestinationCaps() {
    GValue list = G_VALUE_INIT;
    g_value_init(&list, GST_TYPE_LIST);
    for (const DestinationFormat &format : kFormats) {
        GValue name = G_VALUE_INIT;
        g_value_init(&name, G_TYPE_STRING);
        g_value_set_static_string(&name, gst_video_format_to_string(format.video));
        // The list takes the string value over, so it is not unset here.
        gst_value_list_append_and_take_value(&list, &name);
    }
    GstCaps *caps = gst_caps_new_simple("video/x-raw", "width", GST_TYPE_INT_RANGE, kMinSide, kMaxSide, "height",
                                        GST_TYPE_INT_RANGE, kMinSide, kMaxSide, "framerate", GST_TYPE_FRACTION_RANGE, 0,
                                        1, G_MAXINT, 1, nullptr);
    gst_caps_set_value(caps, "format", &list);
    // The caps keep their own copy of the list.
    g_value_unset(&list);
    return caps;
}

}  // namespace korvo::gst
