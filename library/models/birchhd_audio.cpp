/*
 * Presents the HD board's audio stream as a source descriptor of its own, sharing the board's
 * reference count and handing every connection to the board.
 */
#include "models/birchhd_audio.h"

#include "models/birchhd.h"

namespace korvo {

HRESULT CBirchHDAudioSource::QueryInterface(const GUID &iid, void **object) {
    if (!object) return E_POINTER;
    // Any interface other than IUnknown and ISourceDescriptor is answered by the board object.
    if (iid != IID_IUnknown && iid != IID_ISourceDescriptor) return board_.QueryInterface(iid, object);
    *object = static_cast<ISourceDescriptor *>(this);
    AddRef();
    return S_OK;
}

uint32_t CBirchHDAudioSource::AddRef() { return board_.AddRef(); }

uint32_t CBirchHDAudioSource::Release() { return board_.Release(); }

HRESULT CBirchHDAudioSource::Connect(IUnknown *destination, uint32_t *cookie) {
    return board_.ConnectAudio(destination, cookie);
}

HRESULT CBirchHDAudioSource::Disconnect(uint32_t cookie) { return board_.DisconnectAudio(cookie); }

}  // namespace korvo
