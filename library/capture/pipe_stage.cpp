#include "capture/pipe_stage.h"

namespace korvo {

HRESULT CPipeStage::QueryInterface(const GUID &iid, void **object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IPipeStage) return E_NOINTERFACE;
    *object = static_cast<IPipeStage *>(this);
    AddRef();
    return S_OK;
}

uint32_t CPipeStage::Release() {
    uint32_t count = refs_.Decrement();
    if (count == 0) delete this;
    return count;
}

HRESULT CPipeStage::GetConnection(uint32_t flag, ISourceDescriptor **source, uint32_t *cookie) {
    if (flag != 0) return E_NOTIMPL;
    if (!source || !cookie) return E_POINTER;
    *source = ComPtr<ISourceDescriptor>(source_).detach();
    *cookie = cookie_;
    return S_OK;
}

}  // namespace korvo
