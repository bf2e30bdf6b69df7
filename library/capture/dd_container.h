// CDDContainer: what kvCreateDestFromVGA hands out, the screen destination together with the
// DirectDraw object and the primary surface it lives on. It is its own IUnknown and answers
// every other interface with the destination's, so that the handle acts as the destination
// while keeping the display alive.
#pragma once

#include "core/com.h"

#include <ddraw.h>

namespace korvo {

class CDDContainer final : public IUnknown {
public:
    CDDContainer(ComPtr<IDirectDraw7> directDraw, ComPtr<IDirectDrawSurface7> primary, ComPtr<IUnknown> destination)
        : directDraw_(std::move(directDraw)), primary_(std::move(primary)), destination_(std::move(destination)) {}
    CDDContainer(const CDDContainer &) = delete;
    CDDContainer &operator=(const CDDContainer &) = delete;

    HRESULT QueryInterface(const GUID &iid, void **object) override;
    uint32_t AddRef() override { return references_.Increment(); }
    uint32_t Release() override;

private:
    ~CDDContainer() = default;

    RefCount references_;
    // Released destination first, then the surface, then DirectDraw (reverse order).
    ComPtr<IDirectDraw7> directDraw_;
    ComPtr<IDirectDrawSurface7> primary_;
    ComPtr<IUnknown> destination_;
};

}  // namespace korvo
