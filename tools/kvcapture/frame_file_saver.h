// Each frame's bytes saved to a file of its own as the frame arrives, on the board's service
// thread, then the frame handed on to the next callback: `stream --pipe jpeg --output`, whose
// destinations hold one JPEG per frame.
#pragma once

#include <korvo/korvo.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kvcapture {

class FrameFileSaver {
public:
    // The files are `pattern` with %d the frame number from 0; frames past `limit` are not saved.
    FrameFileSaver(std::string pattern, uint32_t limit, KvDestCallback next, void *nextContext)
        : pattern_(std::move(pattern)), limit_(limit), next_(next), nextContext_(nextContext) {}

    static int32_t OnFrame(void *context, const KvFrameInfo *info);

    // What went wrong first, naming the file and the reason; nothing when every save worked.
    std::optional<std::string> Failure() const;

private:
    void Save(const KvFrameInfo &info);

    const std::string pattern_;
    const uint32_t limit_;
    const KvDestCallback next_;
    void *const nextContext_;
    uint32_t saved_ = 0;          // on the service thread only
    std::vector<uint8_t> bytes_;  // likewise
    mutable std::mutex mutex_;
    std::optional<std::string> failure_;  // guarded by mutex_
};

}  // namespace kvcapture
