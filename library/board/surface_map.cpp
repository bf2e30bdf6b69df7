/*
 * Maps surface slots to shared destination references under one mutex. Add stores a reference,
 * Take removes one and hands it over, and Find resolves a surface id through its slot to a
 * destination descriptor.
 */
#include "board/surface_map.h"

namespace korvo {

void SurfaceMap::Add(uint32_t slot, IUnknown *destination) {
    platform::MutexLock guard(lock_);
    // Adding to a slot that is already occupied replaces the entry and releases the earlier
    // reference.
    slots_[slot] = ComPtr<IUnknown>::Share(destination);
}

ComPtr<IUnknown> SurfaceMap::Take(uint32_t slot) {
    platform::MutexLock guard(lock_);
    auto it = slots_.find(slot);
    if (it == slots_.end()) return {};
    ComPtr<IUnknown> taken = std::move(it->second);
    slots_.erase(it);
    return taken;
}

ComPtr<IDestinationDescriptor5> SurfaceMap::Find(uint32_t surfaceId) {
    ComPtr<IUnknown> stored;
    {
        platform::MutexLock guard(lock_);
        auto it = slots_.find(wire::SurfaceSlotOf(surfaceId));
        if (it == slots_.end()) return {};
        // A copy is taken under the lock, so the queries below run unlocked while a concurrent
        // Take cannot release the object.
        stored = it->second;
    }
    // A container yields the member selected by the surface id, and a failed GetItem yields an
    // empty pointer.
    if (auto container = QueryAs<IDestinationDescriptorContainer>(stored.get(), IID_IDestinationDescriptorContainer)) {
        ComPtr<IDestinationDescriptor5> member;
        if (Failed(container->GetItem(member.put(), wire::SurfaceMemberOf(surfaceId)))) return {};
        return member;
    }
    // Otherwise the stored object itself is queried for IDestinationDescriptor5.
    return QueryAs<IDestinationDescriptor5>(stored.get(), IID_IDestinationDescriptor5);
}

}  // namespace korvo
