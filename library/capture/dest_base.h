// CDestBase: what every destination shares. It keeps the descriptor the DSP is given, the
// application's callback and the frame listeners, and runs the frame handler on the board's
// service thread; the kinds of destination say how their memory is locked and read.
#pragma once

#include "capture/host_transform.h"
#include "core/com_object.h"
#include "core/destination_interfaces.h"
#include "platform/mutex.h"

#include <atomic>
#include <map>
#include <vector>

namespace korvo {

class CDestBase : public ComObject<
                      Implements<IDestinationDescriptor5, IID_IDestinationDescriptor, IID_IDestinationDescriptor2,
                                 IID_IDestinationDescriptor3, IID_IDestinationDescriptor4, IID_IDestinationDescriptor5>,
                      Implements<IDestination, IID_IDestination>, Implements<IDestinationOp, IID_IDestinationOp>> {
public:
    CDestBase(const CDestBase &) = delete;
    CDestBase &operator=(const CDestBase &) = delete;

    // IDestinationDescriptor5; SetParams, LockMemory, UnlockMemory and GetData belong to the
    // kinds of destination.
    HRESULT GetDescriptor(wire::DestDescriptor *descriptor) override EXCLUDES(descriptorLock_);
    // May be called from the callback itself (see callbackLock_).
    HRESULT SetCallback(ICallbackContainer *container) override;
    HRESULT Notify(IUnknown *info) override { return OnFrame(info, nullptr); }
    HRESULT SetConnectedSlot(int32_t slot) override;
    HRESULT GetConnectedSlot(int32_t *slot) override;
    HRESULT Duplicate(IUnknown **copy) override { return E_NOTIMPL; }
    HRESULT OnFrame(IUnknown *info, int32_t *result) override EXCLUDES(descriptorLock_);
    HRESULT SetSurfaceId(uint32_t surfaceId) override;
    HRESULT GetSurfaceId(uint32_t *surfaceId) override;
    HRESULT SetDestFlags(uint32_t flags) override EXCLUDES(descriptorLock_);
    HRESULT GetMemoryObject(IUnknown **memory) override;
    HRESULT AddListener(ICallbackContainer *listener, uint32_t *cookie) override;
    HRESULT RemoveListener(uint32_t cookie) override;

    // IDestination, IDestinationOp
    HRESULT SetDestWords(uint16_t a, uint16_t b) override EXCLUDES(descriptorLock_);
    HRESULT SetRotation(int32_t degrees) override;

protected:
    explicit CDestBase(const wire::DestDescriptor &descriptor) : descriptor_(descriptor) {}
    virtual ~CDestBase() = default;

    // Guards descriptor_ and what the kinds keep beside it. Held while the kinds lock,
    // unlock or update their memory with the board, so across the board's commands (and
    // their wait for the DSP); nothing it calls comes back to the destination.
    platform::Mutex descriptorLock_;
    wire::DestDescriptor descriptor_ GUARDED_BY(descriptorLock_);

private:
    void ApplyHostTransform(IUnknown *info) EXCLUDES(descriptorLock_);

    // Guards the callback container and the listeners; held while the application's
    // callback runs. Recursive: the callback may replace itself (kvSetDestCallback on its
    // own destination) on the thread that holds it.
    platform::RecursiveMutex callbackLock_;
    ComPtr<ICallbackContainer> callback_ GUARDED_BY(callbackLock_);
    std::map<uint32_t, ComPtr<ICallbackContainer>> listeners_ GUARDED_BY(callbackLock_);
    uint32_t nextCookie_ GUARDED_BY(callbackLock_) = 0;
    std::atomic<int32_t> connectedSlot_{-1};
    std::atomic<uint32_t> lastSurfaceId_{0};
    std::atomic<int32_t> hostTransform_{kTransformNone};
    std::vector<uint32_t> transformScratch_ GUARDED_BY(descriptorLock_);
};

}  // namespace korvo
