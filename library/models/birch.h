// Birch: the Camera Link board, single or dual camera.
#pragma once

#include "board/dm642.h"
#include "platform/mutex.h"

#include <optional>

namespace korvo {

class CDM642_Birch final : public CDM642 {
public:
    explicit CDM642_Birch(bool noServiceThread) : noServiceThread_(noServiceThread) {}

    int32_t GetModelCode() const override { return wire::kModelBirch; }
    HRESULT Open(int32_t boardIndex) override;
    HRESULT SetSourceParams(const void *parameters) override;

private:
    bool noServiceThread_;
    // Held while the selection goes to the DSP, so that what is remembered is what was sent.
    platform::Mutex selectionLock_;
    std::optional<GUID> currentConfiguration_ GUARDED_BY(selectionLock_);  // none until a default or a selection
};

}  // namespace korvo
