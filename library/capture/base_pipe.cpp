/*
 * Holds the pipe's GUID and the connection that IDeviceSource records, and hands both back on
 * request.
 */
#include "capture/base_pipe.h"

namespace korvo {

HRESULT CBasePipe::GetPipeGuid(GUID *pipe) {
    if (!pipe) return E_POINTER;
    *pipe = pipe_;
    return S_OK;
}

HRESULT CBasePipe::SetSourceConnection(ISourceDescriptor *source, uint32_t cookie) {
    // The reference is taken before the lock, and none is taken when the pipe records itself.
    const bool itself = source && source == static_cast<ISourceDescriptor *>(this);
    auto held = itself ? ComPtr<ISourceDescriptor>() : ComPtr<ISourceDescriptor>::Share(source);
    platform::MutexLock guard(connectionLock_);
    source_ = source;
    std::swap(heldSource_, held);  // the source replaced is released after the lock is given back
    cookie_ = cookie;
    return S_OK;
}

// The caller gets its own reference to the recorded source, read under the lock so that the source
// and the cookie belong together.
HRESULT CBasePipe::GetSourceConnection(ISourceDescriptor **source, uint32_t *cookie) {
    if (!source || !cookie) return E_POINTER;
    platform::MutexLock guard(connectionLock_);
    *source = ComPtr<ISourceDescriptor>::Share(source_).detach();
    *cookie = cookie_;
    return S_OK;
}

}  // namespace korvo
