// Birch: the Camera Link board, single or dual camera.
#pragma once

#include "board/dm642.h"

#include <mutex>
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
    std::mutex selectionLock_;
    std::optional<GUID> currentConfiguration_;  // none until a default or a selection
};

}  // namespace korvo
