// The destinations connected to a board, by surface slot: single destinations or
// containers whose members the board fills in turn.
#pragma once

#include "core/destination_interfaces.h"
#include "platform/mutex.h"

#include <map>

namespace korvo {

class SurfaceMap {
public:
    void Add(uint32_t slot, IUnknown *destination) EXCLUDES(lock_);
    // Removes the slot's entry and hands it over; null when the slot was empty.
    ComPtr<IUnknown> Take(uint32_t slot) EXCLUDES(lock_);
    // The destination a surface identifier names (slot, and member when a container sits
    // in the slot), with a reference; null when there is none.
    ComPtr<IDestinationDescriptor5> Find(uint32_t surfaceId) EXCLUDES(lock_);

private:
    // A leaf: a container is asked for its member only after the lock is given back.
    platform::Mutex lock_;
    std::map<uint32_t, ComPtr<IUnknown>> slots_ GUARDED_BY(lock_);
};

}  // namespace korvo
