// CDestinationDescriptorContainer: destinations the board fills in turn, connected as one.
#pragma once

#include "core/com_object.h"
#include "core/destination_interfaces.h"
#include "platform/mutex.h"

#include <vector>

namespace korvo {

class CDestinationDescriptorContainer final
    : public ComObject<Implements<IDestinationDescriptorContainer, IID_IDestinationDescriptorContainer>> {
public:
    CDestinationDescriptorContainer() = default;

    // Appends the members in order, each with a reference of its own.
    HRESULT SetDestinationDescriptors(uint32_t count, IDestinationDescriptor5 *const *members) override EXCLUDES(lock_);
    HRESULT GetCount(uint32_t *count) override EXCLUDES(lock_);
    HRESULT GetItem(IDestinationDescriptor5 **member, uint32_t index) override EXCLUDES(lock_);
    // Every member is tried; the result is the last failure, or success.
    HRESULT LockAll(IUnknown *owner, uint32_t flags) override;
    HRESULT UnlockAll() override;

private:
    ~CDestinationDescriptorContainer() = default;
    std::vector<ComPtr<IDestinationDescriptor5>> Members() EXCLUDES(lock_);

    // A leaf: members are asked for nothing while it is held; LockAll and UnlockAll work
    // on a copy of the list.
    platform::Mutex lock_;
    std::vector<ComPtr<IDestinationDescriptor5>> members_ GUARDED_BY(lock_);
};

}  // namespace korvo
