// What a callback container receives: the information of one completed frame, or the
// trigger lines that changed.
#pragma once

#include "core/destination_interfaces.h"

#include <vector>

namespace korvo {

class CDestCallbackInfo final : public IDestCallbackInfo {
public:
    explicit CDestCallbackInfo(const DestCallbackBlock &block) : block_(block) {}

    HRESULT QueryInterface(const GUID &iid, void **object) override;
    uint32_t AddRef() override { return refs_.Increment(); }
    uint32_t Release() override;
    HRESULT GetInfo(DestCallbackBlock *block) override;

private:
    ~CDestCallbackInfo() = default;

    RefCount refs_;
    DestCallbackBlock block_;
};

class CTriggerCallbackInfo final : public ITriggerCallbackInfo {
public:
    explicit CTriggerCallbackInfo(std::vector<TriggerEntry> entries) : entries_(std::move(entries)) {}

    HRESULT QueryInterface(const GUID &iid, void **object) override;
    uint32_t AddRef() override { return refs_.Increment(); }
    uint32_t Release() override;
    HRESULT GetEntries(uint32_t *capacity, TriggerEntry *entries) override;

private:
    ~CTriggerCallbackInfo() = default;

    RefCount refs_;
    std::vector<TriggerEntry> entries_;
};

}  // namespace korvo
