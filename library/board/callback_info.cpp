/*
 * Copies out what a callback received: the whole frame block, or as many trigger entries as the
 * caller has room for.
 */
#include "board/callback_info.h"

#include <algorithm>

namespace korvo {

HRESULT CDestCallbackInfo::GetInfo(DestCallbackBlock *block) {
    if (!block) return E_POINTER;
    *block = block_;
    return S_OK;
}

HRESULT CTriggerCallbackInfo::GetEntries(uint32_t *capacity, TriggerEntry *entries) {
    if (!capacity) return E_POINTER;
    const auto count = static_cast<uint32_t>(entries_.size());
    // A null `entries` asks only for the count, which comes back as the return value itself.
    if (!entries) return static_cast<HRESULT>(count);
    uint32_t copied = std::min(*capacity, count);
    std::copy_n(entries_.begin(), copied, entries);
    *capacity = copied;
    // 1 means entries were left out; *capacity now holds the number copied.
    return copied < count ? 1 : 0;
}

}  // namespace korvo
