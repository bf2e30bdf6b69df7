// The analog page (dialog 129) for Alder boards: video standard, sampling, input type and
// index, and the input adjustments. A choice is sent to the view as WM_ANALOGINPUT; the view
// stores it, re-applies the input and then refreshes the page. Adjustments are applied to the
// board and stored in the configuration file as the bars move.
#pragma once

#include "pages/adjustment_table.h"
#include "pages/config_page.h"

#include <korvo/korvo.h>

#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QScrollBar;

namespace korvo::viewer {

class CInputConfig;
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
    static constexpr int IDC_AUTO_RGB_GAIN = 1015;
    static constexpr int IDC_NTSC = 1042;
    static constexpr int IDC_PAL = 1043;
    static constexpr int IDC_CCIR = 1044;
    static constexpr int IDC_SQUARE_PIXEL = 1045;
    // Composite, SVideo, RS-170, RGB, RGB + Sync, YPbPr, YPbPr + Sync, HD-SDI.
    static constexpr int IDC_FIRST_INPUT_TYPE = 1049;
    static constexpr int IDC_HD_SDI = 1056;
    static constexpr int IDC_INPUT_INDEX = 1154;
    static constexpr int IDC_FIRST_ADJUSTMENT_BAR = 1190;
    static constexpr int IDC_FIRST_ADJUSTMENT_VALUE = 1200;
    static constexpr int IDC_X_OFFSET_VALUE = 1206;
    static constexpr int IDC_Y_OFFSET_VALUE = 1207;
    static constexpr int IDC_FIRST_ADJUSTMENT_LABEL = 1210;
    static constexpr int IDC_INPUT_INDEX_LABEL = 1220;
    static constexpr int IDC_X_OFFSET = 1221;
    static constexpr int IDC_Y_OFFSET = 1222;

    // Stored values of an adjustment never set, in bar units x 256.
    static constexpr int kDefaultAdjustment = 0x7F00;

    CCamCfgDlgA(QWidget *view, StoredConfigurations &configurations);

    // After every re-apply of the input.
    void refresh(int type, bool ntsc, bool ccir, int inputIndex);
    // At start-up, the board's BoardVariant: 3 hides the index and the non-composite inputs,
    // 4 shows HD-SDI.
    void setBoardVariant(int code);

private:
    static constexpr int kInputTypes = 8;

    void addControls();
    void chooseStandard(bool ntsc);
    void chooseSampling(bool ccir);
    void chooseType(int type);
    void chooseIndex(int index);
    void toggleAutoRgbGain(bool checked);
    void sendChoice();
    void refillInputIndexList();
    void refreshAdjustmentBars(int type);
    // Reads the stored value (the board's own as the default), applies it and shows it.
    void refreshOffsetBar(QScrollBar *bar, QLabel *value, const GUID &adjustment, bool enabled);
    void offsetScrolled(QScrollBar *bar, QLabel *value, const GUID &adjustment);
    void slotScrolled(int slot);
    // The stored-configuration object of the current board type.
    CInputConfig &stored();

    StoredConfigurations &configurations_;
    int type_ = 0;
    bool ntsc_ = false;
    bool ccir_ = true;
    int inputIndex_ = 0;
    bool rgb_ = false;
    // The configuration the adjustment keys are built from.
    GUID configuration_{};

    QButtonGroup *standards_;
    QButtonGroup *samplings_;
    QButtonGroup *types_;
    QComboBox *inputIndexList_;
    QLabel *inputIndexLabel_;
    QCheckBox *autoRgbGain_;
    QScrollBar *slotBars_[kAdjustmentSlots];
    QLabel *slotLabels_[kAdjustmentSlots];
    QLabel *slotValues_[kAdjustmentSlots];
    QScrollBar *xOffset_;
    QScrollBar *yOffset_;
    QLabel *xOffsetValue_;
    QLabel *yOffsetValue_;
};

}  // namespace korvo::viewer
