#include "board/callback_info.h"

#include <algorithm>

namespace korvo {

HRESULT CDestCallbackInfo::QueryInterface(const GUID &iid, void **object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDestCallbackInfo) return E_NOINTERFACE;
    *object = static_cast<IDestCallbackInfo *>(this);
    AddRef();
    return S_OK;
}

uint32_t CDestCallbackInfo::Release() {
    uint32_t count = refs_.Decrement();
    if (count == 0) delete this;
    return count;
}

HRESULT CDestCallbackInfo::GetInfo(DestCallbackBlock *block) {
    if (!block) return E_POINTER;
    *block = block_;
    return S_OK;
}

HRESULT CTriggerCallbackInfo::QueryInterface(const GUID &iid, void **object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_ITriggerCallbackInfo) return E_NOINTERFACE;
    *object = static_cast<ITriggerCallbackInfo *>(this);
    AddRef();
    return S_OK;
}

uint32_t CTriggerCallbackInfo::Release() {
    uint32_t count = refs_.Decrement();
    if (count == 0) delete this;
    return count;
}

HRESULT CTriggerCallbackInfo::GetEntries(uint32_t *capacity, TriggerEntry *entries) {
    if (!capacity) return E_POINTER;
    const auto count = static_cast<uint32_t>(entries_.size());
    if (!entries) return static_cast<HRESULT>(count);
    uint32_t copied = std::min(*capacity, count);
    std::copy_n(entries_.begin(), copied, entries);
    *capacity = copied;
    return copied < count ? 1 : 0;
}

}  // namespace korvo
