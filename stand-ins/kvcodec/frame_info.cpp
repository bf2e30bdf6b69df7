/*
 * A reference-counted holder of one frame's callback block that is handed to destinations. GetInfo
 * copies the stored block out unchanged.
 */
#include "frame_info.h"

#include <new>

namespace kvcodec {

using korvo::ComPtr;
using korvo::DestCallbackBlock;
using korvo::IDestCallbackInfo;

ComPtr<IDestCallbackInfo> FrameInfo::Make(const DestCallbackBlock &block) {
    // nothrow new yields null when memory runs out.
    return ComPtr<IDestCallbackInfo>::Share(new (std::nothrow) FrameInfo(block));
}

HRESULT FrameInfo::QueryInterface(const GUID &iid, void **object) {
    if (!object) return KV_E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown) && !(iid == IID_IDestCallbackInfo)) return KV_E_NOINTERFACE;
    *object = static_cast<IDestCallbackInfo *>(this);
    AddRef();
    return KV_S_OK;
}

uint32_t FrameInfo::Release() {
    const uint32_t count = refs_.Decrement();
    // The object deletes itself when the last reference goes.
    if (count == 0) delete this;
    return count;
}

HRESULT FrameInfo::GetInfo(DestCallbackBlock *block) {
    if (!block) return KV_E_POINTER;
    *block = block_;
    return KV_S_OK;
}

}  // namespace kvcodec
