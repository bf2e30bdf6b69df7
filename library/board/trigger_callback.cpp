#include "board/trigger_callback.h"

#include "board/callback_info.h"

#include <algorithm>
#include <utility>

namespace korvo {
namespace {

// The event carries one bit per line in 32-bit words.
constexpr int32_t kLinesInAnEvent = 32;

}  // namespace

std::vector<TriggerEntry> ChangedTriggerLines(const wire::TriggerEvent &event, int32_t lineCount) {
    const auto lines = uint32_t(std::clamp(lineCount, 0, kLinesInAnEvent));
    const uint32_t changed = event.levels ^ event.previous;
    std::vector<TriggerEntry> entries;
    for (uint32_t line = 0; line < lines; ++line)
        if (changed >> line & 1) entries.push_back({line, event.levels >> line & 1, {}});
    return entries;
}

HRESULT TriggerCallbackSlot::Install(IUnknown *container) {
    ComPtr<ICallbackContainer> next;
    if (container) {
        next = QueryAs<ICallbackContainer>(container, IID_ICallbackContainer);
        if (!next) return E_NOINTERFACE;
    }
    {
        platform::MutexLock guard(lock_);
        std::swap(container_, next);
    }
    return S_OK;  // the previous container goes with `next`, after the lock is given back
}

void TriggerCallbackSlot::Dispatch(const wire::TriggerEvent &event, int32_t lineCount) {
    std::vector<TriggerEntry> entries = ChangedTriggerLines(event, lineCount);
    if (entries.empty()) return;
    platform::MutexLock guard(lock_);
    // Its own reference: the callback may replace the container it runs in.
    ComPtr<ICallbackContainer> container = container_;
    if (!container) return;
    auto info = ComPtr<ITriggerCallbackInfo>::Adopt(new CTriggerCallbackInfo(std::move(entries)));
    info->AddRef();
    int32_t ignored = 0;
    container->Invoke(info.get(), &ignored);
}

}  // namespace korvo
