/*
 * A destination sharing the memory of a base destination. It starts with the base's descriptor,
 * locks and unlocks through the base, and copies the base's addresses and pitches once the base is
 * locked. Its origin and size stay its own and reach the board through UpdateConnectedSurface.
 */
#include "capture/dest_duplicate.h"

#include "board/buffer_interfaces.h"
#include "capture/display_descriptor.h"
#include "capture/image_copy.h"

namespace korvo {

wire::DestDescriptor CDestDuplicate::DescriptorOf(IDestinationDescriptor5 *base) {
    wire::DestDescriptor descriptor{};
    base->GetDescriptor(&descriptor);
    return descriptor;
}

CDestDuplicate::CDestDuplicate(IDestinationDescriptor5 *base)
    : CDestBase(DescriptorOf(base)), base_(ComPtr<IDestinationDescriptor5>::Share(base)) {}

HRESULT CDestDuplicate::SetParams(int32_t originX, int32_t originY, int32_t width, int32_t height) {
    // Taken before descriptorLock_, since it calls into the base.
    ComPtr<IUnknown> memory;
    GetMemoryObject(memory.put());
    platform::MutexLock guard(descriptorLock_);
    SetDisplayParams(descriptor_, originX, originY, width, height);
    wire::DestDescriptor sent = descriptor_;
    // The board is given the memory id of the base's memory object, since the memory is one.
    sent.memoryId = BoardBufferIdOf(memory.get());
    int32_t slot = -1;
    // With no slot (-1) or no owner yet, UpdateConnectedSurface does nothing and success is
    // returned.
    GetConnectedSlot(&slot);
    return UpdateConnectedSurface(owner_.get(), slot, sent);
}

HRESULT CDestDuplicate::LockMemory(IUnknown *owner, uint32_t flags) {
    // The base is locked outside this destination's lock: no descriptor lock is ever held
    // while another destination's is taken.
    if (HRESULT hr = base_->LockMemory(owner, flags); Failed(hr)) return hr;
    const wire::DestDescriptor base = DescriptorOf(base_.get());
    platform::MutexLock guard(descriptorLock_);
    for (size_t i = 0; i < 3; ++i) {
        descriptor_.buffers[i].pitch = base.buffers[i].pitch;
        descriptor_.buffers[i].physAddress = base.buffers[i].physAddress;
        descriptor_.buffers[i].hostAddress = base.buffers[i].hostAddress;
    }
    descriptor_.buffers[0].size = base.buffers[0].size;
    // A null owner keeps the earlier one.
    if (owner) owner_ = ComPtr<IUnknown>::Share(owner);
    return S_OK;
}

HRESULT CDestDuplicate::UnlockMemory() {
    {
        platform::MutexLock guard(descriptorLock_);
        // The owner is dropped before the base unlocks, so SetParams sends no update once this
        // destination is unlocked.
        owner_.reset();
    }
    return base_->UnlockMemory();
}

HRESULT CDestDuplicate::GetData(uint32_t *size, void *buffer) {
    wire::DestDescriptor d;
    GetDescriptor(&d);
    return CopyImageOut(d, size, buffer);
}

HRESULT CDestDuplicate::GetMemoryObject(IUnknown **memory) { return base_->GetMemoryObject(memory); }

}  // namespace korvo
