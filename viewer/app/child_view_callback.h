// The multi-buffer tab's frame consumer: stores each frame in the view's multi-buffer window
// and, when the window's buffer is full, stops capture. Called on the library's thread.
#pragma once

#include "live/dest_callback.h"

namespace korvo::viewer {

class CChildView;

class CChildViewCallback : public CDestCallback {
public:
    explicit CChildViewCallback(CChildView *view) : view_(view) {}

    int frame(const void *data, int width, int height, int bits, const KvFrameInfo &info) override;

private:
    CChildView *view_;
};

}  // namespace korvo::viewer
