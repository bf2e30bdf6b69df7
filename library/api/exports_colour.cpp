// The colour conversion export: an image converted on the host, no board involved.
#include "capture/colour_convert.h"
#include "core/export_guard.h"

#include <korvo/korvo.h>

using namespace korvo;

extern "C" {

KORVO_API int kvColorspaceConvert(int srcFormat, const void *src, int width, int height, int dstFormat, void *dst) {
    return Guarded(-1, [&] { return colour::Convert(srcFormat, src, width, height, dstFormat, dst); });
}

}  // extern "C"
