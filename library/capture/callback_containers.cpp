/*
 * Turns the service thread's callback info into the records that the application's functions take.
 * Each container calls its function with its stored context and passes the function's return back
 * through `result`.
 */
#include "capture/callback_containers.h"

#include "core/debug_print.h"

#include <array>

namespace korvo {

HRESULT CDestCallbackContainer::Invoke(IUnknown *info, int32_t *result) {
    if (!function_) return S_OK;
    int32_t local = 0;
    // `result` may be null, and the answer then goes to a local.
    int32_t &answer = result ? *result : local;
    answer = 0;
    auto frame = QueryAs<IDestCallbackInfo>(info, IID_IDestCallbackInfo);
    if (!frame) return E_NOINTERFACE;
    DestCallbackBlock block{};
    if (HRESULT hr = frame->GetInfo(&block); Failed(hr)) return hr;
    KvFrameInfo record{};
    record.timeLow = block.timeLow;
    record.timeHigh = block.timeHigh;
    record.dataSize = block.dataSize;
    record.destHandle = destination_;
    record.width = block.width;
    record.height = block.height;
    record.eventWord2 = block.eventWord2;
    record.eventWord7 = block.eventWord7;
    // eventWord7 is copied into both of its fields in the record.
    record.eventWord7Again = block.eventWord7;
    record.eventWord5 = block.eventWord5;
    record.eventWord6 = block.eventWord6;
    answer = function_(context_, &record);
    return S_OK;
}

HRESULT CTriggerCallbackContainer::Invoke(IUnknown *info, int32_t *result) {
    if (!function_) return S_OK;
    int32_t local = 0;
    int32_t &answer = result ? *result : local;
    // Frame info that reaches the trigger container is refused instead of being read as trigger
    // lines.
    if (QueryAs<IDestCallbackInfo>(info, IID_IDestCallbackInfo)) {
        DebugPrint("!!!!!!!!!!! error in destination callback");
        return E_FAIL;
    }
    auto lines = QueryAs<ITriggerCallbackInfo>(info, IID_ITriggerCallbackInfo);
    if (!lines) {
        // An object of the caller's own kind: handed over as it is.
        answer = function_(context_, reinterpret_cast<const KvTriggerInfo *>(info));
        return S_OK;
    }
    std::array<TriggerEntry, kMostEvents> entries{};
    // `count` goes in as the array's capacity of 64 entries and comes back as the number of
    // entries filled.
    uint32_t count = kMostEvents;
    if (HRESULT hr = lines->GetEntries(&count, entries.data()); Failed(hr)) return hr;
    std::array<KvTriggerEvent, kMostEvents> events{};
    // Each event takes its entry's line and level, and its third field stays zero.
    for (uint32_t i = 0; i < count; ++i) events[i] = {entries[i].line, entries[i].level, {}};
    KvTriggerInfo record{};
    record.count = count;
    record.events = events.data();
    answer = function_(context_, &record);
    return S_OK;
}

}  // namespace korvo
