// CBasePipe: what every pipe object shares. A pipe is a destination (a source is connected
// to it) with nothing of its own to lock or read, a source (destinations are connected to
// it), a pipe with a GUID and parameters, and possibly a device source: a pipe whose output
// is connected back to itself, which records that connection so that it can be undone.
#pragma once

#include "capture/dest_base.h"
#include "platform/mutex.h"

namespace korvo {

class CBasePipe
    : public ComExtends<CDestBase, Implements<ISourceDescriptor, IID_ISourceDescriptor>,
                        Implements<IPipe2, IID_IPipe, IID_IPipe2>, Implements<IDeviceSource, IID_IDeviceSource>> {
public:
    // As a destination the DSP is told of a pipe by its slot and code: its descriptor stays
    // zero, and there is no memory to lock, unlock or copy out.
    HRESULT SetParams(int32_t, int32_t, int32_t, int32_t) override { return S_OK; }
    HRESULT LockMemory(IUnknown *, uint32_t) override { return S_OK; }
    HRESULT UnlockMemory() override { return S_OK; }
    HRESULT GetData(uint32_t *, void *) override { return E_FAIL; }

    HRESULT GetPipeGuid(GUID *pipe) override;

    // IDeviceSource. `source` may be the pipe itself (it always is for kvCreateDeviceSource);
    // that is recorded without a reference, which would keep the pipe alive forever.
    HRESULT SetSourceConnection(ISourceDescriptor *source, uint32_t cookie) override EXCLUDES(connectionLock_);
    HRESULT GetSourceConnection(ISourceDescriptor **source, uint32_t *cookie) override EXCLUDES(connectionLock_);

protected:
    explicit CBasePipe(const GUID &pipe) : ComExtends(wire::DestDescriptor{}), pipe_(pipe) {}
    ~CBasePipe() override = default;

private:
    const GUID pipe_;
    // A leaf: guards only the recorded connection.
    platform::Mutex connectionLock_;
    ISourceDescriptor *source_ GUARDED_BY(connectionLock_) = nullptr;
    ComPtr<ISourceDescriptor> heldSource_ GUARDED_BY(connectionLock_);  // a source other than the pipe
    uint32_t cookie_ GUARDED_BY(connectionLock_) = uint32_t(-1);
};

}  // namespace korvo
