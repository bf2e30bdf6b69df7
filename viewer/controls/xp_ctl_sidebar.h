// The side bar's background: a vertical blue gradient framed by white lines on the left,
// bottom and right edges.
#pragma once

#include "controls/base_xp_ctl.h"

namespace korvo::viewer {

class CXPCtlSidebar : public CBaseXPCtl {
public:
    void draw(QPainter &painter) const override;
};

}  // namespace korvo::viewer
