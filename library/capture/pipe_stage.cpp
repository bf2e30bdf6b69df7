/*
 * Answers the connection's source and its cookie, for flag 0 only.
 */
#include "capture/pipe_stage.h"

namespace korvo {

HRESULT CPipeStage::GetConnection(uint32_t flag, ISourceDescriptor **source, uint32_t *cookie) {
    if (flag != 0) return E_NOTIMPL;
    if (!source || !cookie) return E_POINTER;
    *source = ComPtr<ISourceDescriptor>(source_).detach();
    *cookie = cookie_;
    return S_OK;
}

}  // namespace korvo
