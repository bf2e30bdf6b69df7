// What a callback container receives: the information of one completed frame, or the
// trigger lines that changed.
#pragma once

#include "core/com_object.h"
#include "core/destination_interfaces.h"

#include <vector>

namespace korvo {

class CDestCallbackInfo final : public ComObject<Implements<IDestCallbackInfo, IID_IDestCallbackInfo>> {
public:
    explicit CDestCallbackInfo(const DestCallbackBlock &block) : block_(block) {}

    HRESULT GetInfo(DestCallbackBlock *block) override;

private:
    ~CDestCallbackInfo() = default;

    DestCallbackBlock block_;
};

class CTriggerCallbackInfo final : public ComObject<Implements<ITriggerCallbackInfo, IID_ITriggerCallbackInfo>> {
public:
    explicit CTriggerCallbackInfo(std::vector<TriggerEntry> entries) : entries_(std::move(entries)) {}

    HRESULT GetEntries(uint32_t *capacity, TriggerEntry *entries) override;

private:
    ~CTriggerCallbackInfo() = default;

    std::vector<TriggerEntry> entries_;
};

}  // namespace korvo
