// The application's callbacks, wrapped so that the board's service thread can call them:
// one per destination (every completed frame) and one per board (trigger line changes).
#pragma once

#include "core/com_object.h"
#include "core/destination_interfaces.h"

namespace korvo {

class CCallbackContainer : public ComObject<Implements<ICallbackContainer, IID_ICallbackContainer>> {
public:
protected:
    virtual ~CCallbackContainer() = default;

private:
};

class CDestCallbackContainer final : public CCallbackContainer {
public:
    CDestCallbackContainer(KvDestCallback function, void *context, KvHandle destination)
        : function_(function), context_(context), destination_(destination) {}
    HRESULT Invoke(IUnknown *info, int32_t *result) override;

private:
    KvDestCallback function_;
    void *context_;
    KvHandle destination_;
};

class CTriggerCallbackContainer final : public CCallbackContainer {
public:
    static constexpr uint32_t kMostEvents = 64;

    CTriggerCallbackContainer(KvTriggerCallback function, void *context) : function_(function), context_(context) {}
    HRESULT Invoke(IUnknown *info, int32_t *result) override;

private:
    KvTriggerCallback function_;
    void *context_;
};

}  // namespace korvo
