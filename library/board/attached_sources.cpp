#include "board/attached_sources.h"

#include <algorithm>

namespace korvo {

void AttachedSources::Attach(ISourceDescriptor *source) {
    platform::MutexLock guard(lock_);
    auto end = sources_.begin() + count_;
    auto found = std::find(sources_.begin(), end, source);
    // The source itself, or the oldest when there is no room, leaves its place; the ones
    // after it move up.
    auto leaving = found != end ? found : count_ == kMost ? sources_.begin() : end;
    if (leaving != end) {
        std::rotate(leaving, leaving + 1, end);
        --count_;
    }
    sources_[count_++] = source;
}

ISourceDescriptor *AttachedSources::Last() {
    platform::MutexLock guard(lock_);
    return count_ ? sources_[count_ - 1] : nullptr;
}

void AttachedSources::DetachAll() {
    platform::MutexLock guard(lock_);
    sources_.fill(nullptr);
    count_ = 0;
}

}  // namespace korvo
