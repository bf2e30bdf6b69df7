// The plug-in GStreamer loads from GST_PLUGIN_PATH or its system folder: it registers
// korvosrc.
#include "korvo_src.h"

#include <gst/gst.h>

#ifndef PACKAGE
#define PACKAGE "korvo"
#endif

namespace {

gboolean RegisterElements(GstPlugin *plugin) {
    return gst_element_register(plugin, "korvosrc", GST_RANK_NONE, KORVO_TYPE_SRC);
}

}  // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, korvo, "Korvo video capture boards", RegisterElements,
                  KORVO_VERSION, "Proprietary", "Korvo", "korvo")
