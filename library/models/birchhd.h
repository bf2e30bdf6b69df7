// Birch HD: the HD and SDI board.
#pragma once

#include "board/dm642.h"

namespace korvo {

class CDM642_BirchHD final : public CDM642 {
public:
    int32_t GetModelCode() const override { return wire::kModelBirchHd; }
    HRESULT Open(int32_t boardIndex) override;
};

}  // namespace korvo
