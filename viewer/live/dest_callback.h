// Where the capture path forwards a frame: the display object, which draws it, or the
// multi-buffer callback, which records it. Called on the library's callback thread.
#pragma once

#include <korvo/korvo.h>

namespace korvo::viewer {

class CDestCallback {
public:
    virtual ~CDestCallback() = default;
    // `data` holds width x height pixels of `bits` bits (the low 8 bits count), top row first;
    // `info` is the library's record of the frame. The pixels are only valid during the call.
    virtual int frame(const void *data, int width, int height, int bits, const KvFrameInfo &info) = 0;
};

}  // namespace korvo::viewer
