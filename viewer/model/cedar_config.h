// The Cedar boards' stored configuration: the standard all four channels run (NTSC or PAL)
// and the channel shown, or the quad view of all four.
#pragma once

#include "input_config.h"

namespace korvo::viewer {

class CCedarConfig : public CInputConfig {
public:
    // The source that shows all four channels at once.
    static constexpr int kQuadSource = -1;

    void GetDefaultSelection(GUID *configuration, int *source, int *input) override;
    HRESULT StoreDefaultSelection(const GUID &configuration, int source, int input) override;
    int InputName(int which, char16_t *buffer, int capacity) override;
    int Load(KvHandle config) override;

    // As last loaded: 1 for NTSC, 0 for PAL.
    int Standard() const { return standard_; }

private:
    int standard_ = 1;
};

}  // namespace korvo::viewer
