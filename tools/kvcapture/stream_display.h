// kvcapture stream --display: the frames shown in a window while they stream. A destination
// of its own, 32-bit RGB of the stream's size on the same input, is painted into the window by
// the library's auto render; the stream's own destination keeps its callback, which counts.
#pragma once

#include "inputs.h"

#include <korvo/korvo.h>

#include <vector>

namespace kvcapture {

class StreamDisplay {
public:
    // Says why on standard error when it cannot show; then !IsShowing().
    StreamDisplay(KvHandle device, const InputChoice &input, int channel, int width, int height, KvWindow window);
    StreamDisplay(const StreamDisplay &) = delete;
    StreamDisplay &operator=(const StreamDisplay &) = delete;
    ~StreamDisplay();

    bool IsShowing() const { return render_ != nullptr && connection_ != 0; }

private:
    std::vector<uint8_t> pixels_;
    KvHandle destination_ = 0;
    void *render_ = nullptr;
    KvHandle connection_ = 0;
};

}  // namespace kvcapture
