// CDestDuplicate: a second destination over the memory of a display-surface destination, its
// base, for a second picture in the same surface (another input, another place). It locks and
// unlocks through the base, whose lock count lets both be connected at once.
#pragma once

#include "capture/dest_base.h"

namespace korvo {

class CDestDuplicate final : public CDestBase {
public:
    // Keeps a reference to `base`; starts with a copy of its descriptor.
    explicit CDestDuplicate(IDestinationDescriptor5 *base);

    HRESULT SetParams(int32_t originX, int32_t originY, int32_t width, int32_t height) override
        EXCLUDES(descriptorLock_);
    // Locks the base, then takes over where its memory lies: pitch and addresses of the three
    // buffer records, and the size the board may write.
    HRESULT LockMemory(IUnknown *owner, uint32_t flags) override EXCLUDES(descriptorLock_);
    HRESULT UnlockMemory() override EXCLUDES(descriptorLock_);
    HRESULT GetData(uint32_t *size, void *buffer) override EXCLUDES(descriptorLock_);
    // The base's: the memory is one.
    HRESULT GetMemoryObject(IUnknown **memory) override;

private:
    ~CDestDuplicate() override = default;
    static wire::DestDescriptor DescriptorOf(IDestinationDescriptor5 *base);

    const ComPtr<IDestinationDescriptor5> base_;
    ComPtr<IUnknown> owner_ GUARDED_BY(descriptorLock_);
};

}  // namespace korvo
