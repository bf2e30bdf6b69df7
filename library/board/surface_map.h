// The destinations connected to a board, by surface slot: single destinations or
// containers whose members the board fills in turn.
#pragma once

#include "core/destination_interfaces.h"

#include <map>
#include <mutex>

namespace korvo {

class SurfaceMap {
public:
    void Add(uint32_t slot, IUnknown *destination);
    // Removes the slot's entry and hands it over; null when the slot was empty.
    ComPtr<IUnknown> Take(uint32_t slot);
    // The destination a surface identifier names (slot, and member when a container sits
    // in the slot), with a reference; null when there is none.
    ComPtr<IDestinationDescriptor5> Find(uint32_t surfaceId);

private:
    std::mutex lock_;
    std::map<uint32_t, ComPtr<IUnknown>> slots_;
};

}  // namespace korvo
