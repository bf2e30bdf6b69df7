// The sources a board has attached: its own per-input sources, most recently attached last,
// at most four. The board used as a source hands each connection to the last of them, so
// that it stands for the input chosen last; with none attached it stands for its current
// input. The entries hold no reference: they are the board's own sub-objects, whose
// references are the board's, and a counted one would be the board keeping itself alive.
#pragma once

#include "core/destination_interfaces.h"
#include "platform/mutex.h"

#include <array>
#include <cstddef>

namespace korvo {

class AttachedSources {
public:
    static constexpr size_t kMost = 4;

    // Attaches `source`, or makes it the last one when it is attached already. With all
    // places taken the one attached first makes room.
    void Attach(ISourceDescriptor *source) EXCLUDES(lock_);
    // The last attached source, or null.
    ISourceDescriptor *Last() EXCLUDES(lock_);
    void DetachAll() EXCLUDES(lock_);

private:
    // A leaf.
    platform::Mutex lock_;
    std::array<ISourceDescriptor *, kMost> sources_ GUARDED_BY(lock_){};
    size_t count_ GUARDED_BY(lock_) = 0;
};

}  // namespace korvo
