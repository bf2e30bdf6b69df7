/*
 * Serves one board input as an ISourceDescriptor by forwarding every call to its board. Reference
 * counts land on the board's own count. Connections carry the source value fixed at construction.
 */
#include "board/source_container.h"

#include "board/dm642.h"

namespace korvo {

HRESULT CDM642SourceContainer::QueryInterface(const GUID &iid, void **object) {
    if (!object) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_ISourceDescriptor) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<ISourceDescriptor *>(this);
    // A successful query raises the board's reference count, not one of the container's own.
    AddRef();
    return S_OK;
}

// The count returned is the board's.
uint32_t CDM642SourceContainer::AddRef() { return board_.AddRef(); }

uint32_t CDM642SourceContainer::Release() { return board_.Release(); }

// The stored source value is sent instead of whatever input the board selected last.
HRESULT CDM642SourceContainer::Connect(IUnknown *destination, uint32_t *cookie) {
    return board_.AttachDestination(sourceValue_, destination, cookie);
}

HRESULT CDM642SourceContainer::Disconnect(uint32_t cookie) { return board_.Disconnect(cookie); }

HRESULT CDM642SourceContainer::UpdateSurface(uint32_t slot, const wire::DestDescriptor *descriptor) {
    return board_.UpdateSurface(slot, descriptor);
}

}  // namespace korvo
