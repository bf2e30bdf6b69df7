// korvosrc: a live GStreamer source of one Korvo board's input, over the public C API. The
// GLib type of the element (its instance and class records and type macros) is declared here
// and nowhere else; what it does is in korvo_src.cpp.
#pragma once

#include <gst/base/gstpushsrc.h>
#include <gst/gst.h>

namespace korvo::gst {
struct SourceState;
}

G_BEGIN_DECLS

#define KORVO_TYPE_SRC (korvo_src_get_type())
G_DECLARE_FINAL_TYPE(KorvoSrc, korvo_src, KORVO, SRC, GstPushSrc)

G_END_DECLS

struct _KorvoSrc {
    GstPushSrc parent;
    korvo::gst::SourceState *state;  // made at init, gone at finalize
};
