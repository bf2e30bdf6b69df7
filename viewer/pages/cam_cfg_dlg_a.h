// The analog page (dialog 129) for Alder boards: video standard, sampling, input type and
// index, and the input adjustments. A choice is sent to the view as WM_ANALOGINPUT; the view
// stores it, re-applies the input and then refreshes the page.
#pragma once

#include "pages/config_page.h"

#include <cstdint>

namespace korvo::viewer {

class StoredConfigurations;

// WM_ANALOGINPUT's record: 256 bytes, zero beyond the first four fields.
struct CAnalogInputChoice {
    int32_t type = 0;
    int32_t inputIndex = 0;
    int32_t ntsc = 0;
    int32_t ccir = 0;
    uint8_t reserved[240] = {};
};
static_assert(sizeof(CAnalogInputChoice) == 256);

class CCamCfgDlgA : public CConfigPage {
    Q_OBJECT

public:
    static constexpr int IDD = 129;

    CCamCfgDlgA(QWidget *view, StoredConfigurations &configurations);

    // After every re-apply of the input.
    void refresh(int type, bool ntsc, bool ccir, int inputIndex);
    // At start-up, the board's BoardVariant: 3 hides the index and the non-composite inputs,
    // 4 shows HD-SDI.
    void setBoardVariant(int code);

private:
    StoredConfigurations &configurations_;
    int type_ = 0;
    bool ntsc_ = false;
    bool ccir_ = true;
    int inputIndex_ = 0;
    int boardVariant_ = 0;
};

}  // namespace korvo::viewer
