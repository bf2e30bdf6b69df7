// The Alder boards' stored configuration: the chosen analog input (a camera configuration
// named "DefaultAnalogConfig" and the connector number) and, loaded from it, the kind of
// input, standard and sampling the analog page and the side bar show.
#pragma once

#include "input_config.h"

namespace korvo::viewer {

class CAnalogConfig : public CInputConfig {
public:
    // Derives this run's YPbPr + Sync configurations (input_table.h).
    CAnalogConfig();

    void GetDefaultSelection(GUID *configuration, int *source, int *input) override;
    HRESULT StoreDefaultSelection(const GUID &configuration, int source, int input) override;
    int InputName(int which, char16_t *buffer, int capacity) override;
    int Load(KvHandle config) override;

    bool Ntsc() const { return ntsc_; }
    bool Ccir() const { return ccir_; }
    int InputType() const { return inputType_; }
    int InputIndex() const { return inputIndex_; }

private:
    bool ntsc_ = true;
    bool ccir_ = true;
    int inputType_ = 0;
    int inputIndex_ = 0;
};

}  // namespace korvo::viewer
