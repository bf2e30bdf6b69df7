// A full buffer ends the recording: capture stops so that the recorded frames stay as they
// are for browsing.
#include "app/child_view_callback.h"

#include "app/child_view.h"
#include "live/multi_dest_wnd.h"

namespace korvo::viewer {

int CChildViewCallback::frame(const void *data, int width, int height, int bits, const KvFrameInfo &info) {
    if (!view_) return 0;
    if (view_->multiBufferWindow().storeFrame(data, width, height, bits, info) == -1) view_->stopCaptureWhenFull();
    return 0;
}

}  // namespace korvo::viewer
