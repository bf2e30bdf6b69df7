// The information a destination of the JPEG encoder pipe gets with each frame: the board
// frame's, with the data size of the JPEG written into the destination.
#pragma once

#include "core/destination_interfaces.h"

namespace kvcodec {

class FrameInfo final : public korvo::IDestCallbackInfo {
public:
    // With one reference, or null when there is no memory for it.
    static korvo::ComPtr<korvo::IDestCallbackInfo> Make(const korvo::DestCallbackBlock &block);

    HRESULT QueryInterface(const GUID &iid, void **object) override;
    uint32_t AddRef() override { return refs_.Increment(); }
    uint32_t Release() override;
    HRESULT GetInfo(korvo::DestCallbackBlock *block) override;

private:
    explicit FrameInfo(const korvo::DestCallbackBlock &block) : block_(block) {}
    ~FrameInfo() = default;

    korvo::RefCount refs_;
    const korvo::DestCallbackBlock block_;
};

}  // namespace kvcodec
