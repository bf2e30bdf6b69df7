/*
 * Implements the container's IUnknown: its own identity for IID_IUnknown, the destination's answer
 * for every other interface, and deletion of itself once its count drops to zero.
 */
#include "capture/dd_container.h"

namespace korvo {

HRESULT CDDContainer::QueryInterface(const GUID &iid, void **object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown) {
        *object = static_cast<IUnknown *>(this);
        AddRef();
        return S_OK;
    }
    return destination_->QueryInterface(iid, object);
}

uint32_t CDDContainer::Release() {
    const uint32_t left = references_.Decrement();
    if (left == 0) delete this;
    return left;
}

}  // namespace korvo
