// Cedar: four analog channels captured at once.
#pragma once

#include "board/dm642.h"

namespace korvo {

class CDM642_Cedar final : public CDM642 {
public:
    int32_t GetModelCode() const override { return wire::kModelCedar; }
};

}  // namespace korvo
