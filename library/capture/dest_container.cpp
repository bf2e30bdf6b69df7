/*
 * Keeps an ordered list of destinations under a leaf lock and locks or unlocks all of them. Every
 * call that reaches the members works on a copy taken by Members, so no member runs while lock_ is
 * held.
 */
#include "capture/dest_container.h"

#include "core/debug_print.h"

#include <cinttypes>

namespace korvo {

HRESULT CDestinationDescriptorContainer::SetDestinationDescriptors(uint32_t count,
                                                                   IDestinationDescriptor5 *const *members) {
    if (!members && count) return E_POINTER;
    DebugPrint("CDestinationDescriptorContainer::SetDestinationDescriptors(%d, %08" PRIxPTR ")\n", int(count),
               reinterpret_cast<uintptr_t>(members));
    // Members are gathered first and appended only once all are checked, so a null entry anywhere
    // fails the call with nothing added.
    std::vector<ComPtr<IDestinationDescriptor5>> added;
    for (uint32_t i = 0; i < count; ++i) {
        if (!members[i]) return E_POINTER;
        wire::DestDescriptor descriptor{};
        // Read only for the debug print of the first record's physical address.
        members[i]->GetDescriptor(&descriptor);
        DebugPrint("[%d] %08" PRIxPTR " phys %08x\n", int(i), reinterpret_cast<uintptr_t>(members[i]),
                   descriptor.buffers[0].physAddress);
        added.push_back(ComPtr<IDestinationDescriptor5>::Share(members[i]));
    }
    platform::MutexLock guard(lock_);
    members_.insert(members_.end(), added.begin(), added.end());
    return S_OK;
}

HRESULT CDestinationDescriptorContainer::GetCount(uint32_t *count) {
    if (!count) return E_POINTER;
    platform::MutexLock guard(lock_);
    *count = uint32_t(members_.size());
    return S_OK;
}

HRESULT CDestinationDescriptorContainer::GetItem(IDestinationDescriptor5 **member, uint32_t index) {
    if (!member) return E_POINTER;
    *member = nullptr;
    platform::MutexLock guard(lock_);
    if (index >= members_.size()) return E_FAIL;
    *member = ComPtr<IDestinationDescriptor5>(members_[index]).detach();
    return S_OK;
}

std::vector<ComPtr<IDestinationDescriptor5>> CDestinationDescriptorContainer::Members() {
    platform::MutexLock guard(lock_);
    return members_;
}

HRESULT CDestinationDescriptorContainer::LockAll(IUnknown *owner, uint32_t flags) {
    HRESULT result = S_OK;
    // A failed member does not stop the rest; with two failures the later one is returned.
    for (const auto &member : Members())
        if (HRESULT hr = member->LockMemory(owner, flags); Failed(hr)) result = hr;
    return result;
}

HRESULT CDestinationDescriptorContainer::UnlockAll() {
    HRESULT result = S_OK;
    for (const auto &member : Members())
        if (HRESULT hr = member->UnlockMemory(); Failed(hr)) result = hr;
    return result;
}

}  // namespace korvo
