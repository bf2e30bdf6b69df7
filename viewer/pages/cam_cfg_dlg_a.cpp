// The analog page's controls and what each does: choices go to the view, adjustments to the
// board and the configuration file.
#include "pages/cam_cfg_dlg_a.h"

#include "controls/viewer_message.h"
#include "model/adjustment_key.h"
#include "model/device_list.h"
#include "model/identifiers.h"
#include "model/input_table.h"
#include "model/stored_configurations.h"
#include "pages/adjustment_bar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace korvo::viewer {
namespace {

// The input type buttons in id order, with the type code each chooses.
struct TypeButton {
    const char *text;
    int type;
};
// Element k belongs to the button with id IDC_FIRST_INPUT_TYPE + k; the click handler subtracts
// that base to find the type.
constexpr TypeButton kTypeButtons[] = {{"Composite", kInputComposite},    {"SVideo", kInputSVideo},
                                       {"RS-170", kInputRs170},           {"RGB", kInputRgb},
                                       {"RGB + Sync", kInputRgbSync},     {"YPbPr", kInputYPbPr},
                                       {"YPbPr + Sync", kInputYPbPrSync}, {"HD-SDI", kInputHdSdi}};

// The bar ranges are 0 to 255 for X offset, 0 to 29 for Y offset, and 0 to 255 for each slot.
constexpr int kXOffsetMax = 255;
constexpr int kYOffsetMax = 29;
// Example: bar position 100 is stored and applied as 25600, and a stored 25600 shows the bar at
// 100.
constexpr int kSlotMax = 255;
// Slot values are stored and applied in bar units x 256.
constexpr int kSlotScale = 256;

// Board variants with fewer or more inputs than the usual Alder.
constexpr int kCompositeOnlyVariant = 3;
// Variant 3 hides everything but Composite and SVideo; only variant 4 shows HD-SDI.
constexpr int kHdSdiVariant = 4;

// How many connectors the index list offers for an input type.
int InputIndexCount(int type) {
    // The list offers entries 1 to the count; the index sent is 0-based.
    switch (type) {
    case kInputComposite:
    case kInputRs170: return 9;
    case kInputSVideo: return 6;
    case kInputHdSdi: return 1;
    default: return 3;
    }
}

bool IsRgb(int type) { return type == kInputRgb || type == kInputRgbSync; }

// Widgets the board variant or the type hides keep their place, so the band does not reflow.
template <typename Widget>
Widget *keepingPlace(Widget *widget) {
    // A hidden widget keeps its size in the layout, which is the behaviour Qt's
    // retainSizeWhenHidden gives.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    return widget;
}

// Callers pass position + 1, so bar position 0 shows "1" and position 255 shows "256".
QString valueText(int shown) { return QString::number(shown); }

}  // namespace

CCamCfgDlgA::CCamCfgDlgA(QWidget *view, StoredConfigurations &configurations)
    : CConfigPage(view, IDD),
      configurations_(configurations),
      standards_(new QButtonGroup(this)),
      samplings_(new QButtonGroup(this)),
      types_(new QButtonGroup(this)) {
    addControls();
    // Checked before the first refresh, so an RGB type opens with its colour gains already hidden.
    autoRgbGain_->setChecked(true);
    refillInputIndexList();
    // The first refresh uses the members' initial values; refresh refills the index list again and
    // restores inputIndex_.
    refresh(type_, ntsc_, ccir_, inputIndex_);
}

void CCamCfgDlgA::addControls() {
    QWidget *band = controlBand();
    auto *rows = new QVBoxLayout(band);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);

    auto *first = new QHBoxLayout;
    first->addWidget(new QLabel(QStringLiteral("Standard:"), band));
    for (auto [id, text] : {std::pair{IDC_NTSC, "NTSC"}, std::pair{IDC_PAL, "PAL"}}) {
        auto *button = withId(new QRadioButton(QString::fromLatin1(text), band), id);
        standards_->addButton(button, id);
        first->addWidget(button);
    }
    first->addSpacing(16);
    first->addWidget(new QLabel(QStringLiteral("Sampling:"), band));
    for (auto [id, text] : {std::pair{IDC_CCIR, "CCIR"}, std::pair{IDC_SQUARE_PIXEL, "Square Pixel"}}) {
        auto *button = withId(new QRadioButton(QString::fromLatin1(text), band), id);
        samplings_->addButton(button, id);
        first->addWidget(button);
    }
    first->addStretch();
    inputIndexLabel_ = keepingPlace(withId(new QLabel(QStringLiteral("Input Index"), band), IDC_INPUT_INDEX_LABEL));
    inputIndexList_ = keepingPlace(withId(new QComboBox(band), IDC_INPUT_INDEX));
    inputIndexList_->setMinimumContentsLength(2);
    first->addWidget(inputIndexLabel_);
    first->addWidget(inputIndexList_);
    first->addSpacing(16);
    autoRgbGain_ = keepingPlace(withId(new QCheckBox(QStringLiteral("Auto RGB Gain"), band), IDC_AUTO_RGB_GAIN));
    first->addWidget(autoRgbGain_);
    rows->addLayout(first);

    auto *second = new QHBoxLayout;
    second->addWidget(new QLabel(QStringLiteral("Input:"), band));
    for (int k = 0; k < kInputTypes; ++k) {
        const int id = IDC_FIRST_INPUT_TYPE + k;
        auto *button = keepingPlace(withId(new QRadioButton(QString::fromLatin1(kTypeButtons[k].text), band), id));
        types_->addButton(button, id);
        second->addWidget(button);
    }
    second->addStretch();
    rows->addLayout(second);

    // Slot k sits in row k / 2 of column pair k % 2; the offsets take the third column.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    for (int k = 0; k < kAdjustmentSlots; ++k) {
        slotLabels_[k] = withId(new QLabel(band), IDC_FIRST_ADJUSTMENT_LABEL + k);
        slotBars_[k] = withId(makeAdjustmentBar(band), IDC_FIRST_ADJUSTMENT_BAR + k);
        slotValues_[k] = withId(new QLabel(band), IDC_FIRST_ADJUSTMENT_VALUE + k);
        // Column is 0 or 3, with label, bar and value side by side. For example, slot 3 is row 1,
        // columns 3 to 5.
        const int row = k / 2, column = 3 * (k % 2);
        grid->addWidget(keepingPlace(slotLabels_[k]), row, column);
        grid->addWidget(keepingPlace(slotBars_[k]), row, column + 1);
        grid->addWidget(keepingPlace(slotValues_[k]), row, column + 2);
        // actionTriggered fires only for user actions, with sliderPosition already moved but the
        // value not yet set; that is why the handlers read sliderPosition. setValue in a refresh
        // does not fire it, so a refresh writes nothing back.
        connect(slotBars_[k], &QScrollBar::actionTriggered, this, [this, k] { slotScrolled(k); });
    }
    xOffset_ = withId(makeAdjustmentBar(band), IDC_X_OFFSET);
    yOffset_ = withId(makeAdjustmentBar(band), IDC_Y_OFFSET);
    xOffsetValue_ = withId(new QLabel(band), IDC_X_OFFSET_VALUE);
    yOffsetValue_ = withId(new QLabel(band), IDC_Y_OFFSET_VALUE);
    grid->addWidget(new QLabel(QStringLiteral("X Offset"), band), 0, 6);
    grid->addWidget(xOffset_, 0, 7);
    grid->addWidget(xOffsetValue_, 0, 8);
    grid->addWidget(new QLabel(QStringLiteral("Y Offset"), band), 1, 6);
    grid->addWidget(yOffset_, 1, 7);
    grid->addWidget(yOffsetValue_, 1, 8);
    // Value texts go up to "256": room for three digits whatever the bars show.
    for (QLabel *value : {slotValues_[0], slotValues_[1], slotValues_[2], slotValues_[3], slotValues_[4],
                          slotValues_[5], xOffsetValue_, yOffsetValue_})
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
    // The bar columns (1, 4, 7) take the spare width.
    for (int column : {1, 4, 7}) grid->setColumnStretch(column, 1);
    rows->addLayout(grid);
    rows->addStretch();

    connect(standards_, &QButtonGroup::idClicked, this, [this](int id) { chooseStandard(id == IDC_NTSC); });
    connect(samplings_, &QButtonGroup::idClicked, this, [this](int id) { chooseSampling(id == IDC_CCIR); });
    connect(types_, &QButtonGroup::idClicked, this,
            [this](int id) { chooseType(kTypeButtons[id - IDC_FIRST_INPUT_TYPE].type); });
    connect(inputIndexList_, &QComboBox::activated, this, &CCamCfgDlgA::chooseIndex);
    connect(autoRgbGain_, &QCheckBox::clicked, this, &CCamCfgDlgA::toggleAutoRgbGain);
    connect(xOffset_, &QScrollBar::actionTriggered, this,
            [this] { offsetScrolled(xOffset_, xOffsetValue_, kAdjustXOffset); });
    connect(yOffset_, &QScrollBar::actionTriggered, this,
            [this] { offsetScrolled(yOffset_, yOffsetValue_, kAdjustYOffset); });
}

void CCamCfgDlgA::chooseStandard(bool ntsc) {
    // Every choice sends the whole current selection (type, index, standard, sampling) to the
    // view, not only what changed.
    ntsc_ = ntsc;
    sendChoice();
}

void CCamCfgDlgA::chooseSampling(bool ccir) {
    ccir_ = ccir;
    sendChoice();
}

void CCamCfgDlgA::chooseType(int type) {
    type_ = type;
    // The refill resets the index to the first connector, so the view receives index 0 for the new
    // type.
    refillInputIndexList();
    sendChoice();
}

void CCamCfgDlgA::chooseIndex(int index) {
    inputIndex_ = index;
    sendChoice();
}

void CCamCfgDlgA::toggleAutoRgbGain(bool checked) {
    // Bars are refreshed first, so the colour gains appear or vanish and get their stored values
    // reapplied before the board's Auto RGB Gain changes.
    refreshAdjustmentBars(type_);
    Devices().Device(-1).SetAdjustment(kAdjustAutoRgbGain, 0, checked ? 1 : 0);
}

void CCamCfgDlgA::sendChoice() {
    CAnalogInputChoice choice;
    choice.type = type_;
    choice.inputIndex = inputIndex_;
    choice.ntsc = ntsc_ ? 1 : 0;
    choice.ccir = ccir_ ? 1 : 0;
    // wparam 0 with the address of the local choice.
    sendViewerMessage(view(), WM_ANALOGINPUT, 0, reinterpret_cast<intptr_t>(&choice));
}

void CCamCfgDlgA::refillInputIndexList() {
    inputIndexList_->clear();
    for (int entry = 1; entry <= InputIndexCount(type_); ++entry) inputIndexList_->addItem(QString::number(entry));
    // The caller must restore the index afterwards if it is not the first connector; refresh does
    // so.
    inputIndex_ = 0;
    inputIndexList_->setCurrentIndex(0);
}

void CCamCfgDlgA::refresh(int type, bool ntsc, bool ccir, int inputIndex) {
    ntsc_ = ntsc;
    ccir_ = ccir;
    type_ = type;
    // Values are keyed by configuration_. Mapping it through AdjustmentConfiguration keeps the
    // derived YPbPr + Sync inputs under fixed identifiers from run to run.
    stored().GetDefaultSelection(&configuration_, nullptr, nullptr);
    configuration_ = AdjustmentConfiguration(configuration_);

    standards_->button(ntsc ? IDC_NTSC : IDC_PAL)->setChecked(true);
    samplings_->button(ccir ? IDC_CCIR : IDC_SQUARE_PIXEL)->setChecked(true);
    for (int k = 0; k < kInputTypes; ++k)
        if (kTypeButtons[k].type == type) types_->button(IDC_FIRST_INPUT_TYPE + k)->setChecked(true);
    // Set before refreshAdjustmentBars, which reads rgb_ to decide whether the colour gains are
    // hidden.
    rgb_ = IsRgb(type);
    autoRgbGain_->setEnabled(rgb_);

    refreshAdjustmentBars(type);

    refillInputIndexList();
    // `inputIndex` has to be below InputIndexCount(type) for the list to show it.
    inputIndex_ = inputIndex;
    inputIndexList_->setCurrentIndex(inputIndex);

    // HD-SDI has no standard or sampling choice, so those buttons are disabled.
    const bool analogStandard = type != kInputHdSdi;
    for (int id : {IDC_NTSC, IDC_PAL}) standards_->button(id)->setEnabled(analogStandard);
    for (int id : {IDC_CCIR, IDC_SQUARE_PIXEL}) samplings_->button(id)->setEnabled(analogStandard);
}

void CCamCfgDlgA::setBoardVariant(int code) {
    const bool compositeOnly = code == kCompositeOnlyVariant;
    inputIndexList_->setHidden(compositeOnly);
    inputIndexLabel_->setHidden(compositeOnly);
    autoRgbGain_->setHidden(compositeOnly);
    // RS-170 up to YPbPr + Sync: the buttons after Composite and SVideo, before HD-SDI.
    for (int id = IDC_FIRST_INPUT_TYPE + 2; id < IDC_HD_SDI; ++id) types_->button(id)->setHidden(compositeOnly);
    types_->button(IDC_HD_SDI)->setHidden(code != kHdSdiVariant);
}

void CCamCfgDlgA::refreshAdjustmentBars(int type) {
    const bool offsets = type != kInputHdSdi;
    // The range is set before refreshOffsetBar calls setValue, so Qt clamps the value to this
    // bar's own range.
    xOffset_->setRange(0, kXOffsetMax);
    refreshOffsetBar(xOffset_, xOffsetValue_, kAdjustXOffset, offsets);
    yOffset_->setRange(0, kYOffsetMax);
    refreshOffsetBar(yOffset_, yOffsetValue_, kAdjustYOffset, offsets);

    CDevice &device = Devices().Device(-1);
    const AdjustmentSlot *row = AdjustmentSlots(type);
    for (int k = 0; k < kAdjustmentSlots; ++k) {
        const AdjustmentSlot &slot = row[k];
        // A slot is hidden when it is empty, or when it holds a colour gain on an RGB type with
        // Auto RGB Gain checked.
        const bool hidden = !slot.adjustment || (rgb_ && autoRgbGain_->isChecked() && IsColourGain(*slot.adjustment));
        slotBars_[k]->setHidden(hidden);
        slotLabels_[k]->setHidden(hidden);
        slotValues_[k]->setHidden(hidden);
        if (hidden) continue;
        slotBars_[k]->setRange(0, kSlotMax);
        // When the file has no value, Hue falls back to 0 and the others to kDefaultAdjustment.
        const int fallback = SameIdentifier(*slot.adjustment, KVADJUST_HUE) ? 0 : kDefaultAdjustment;
        // The stored value goes to the board as it is and to the bar divided by 256. For example,
        // 25600 sets bar 100 and shows "101".
        const int value = stored().GetIntegerValue(AdjustmentKey(configuration_, *slot.adjustment).c_str(), fallback);
        device.SetAdjustment(*slot.adjustment, 0, value);
        slotBars_[k]->setValue(value / kSlotScale);
        slotLabels_[k]->setText(QString::fromLatin1(slot.label));
        slotValues_[k]->setText(valueText(value / kSlotScale + 1));
    }
}

void CCamCfgDlgA::refreshOffsetBar(QScrollBar *bar, QLabel *value, const GUID &adjustment, bool enabled) {
    CDevice &device = Devices().Device(-1);
    bar->setEnabled(enabled);
    int current = 0;
    // The board's current value is the fallback, so without a stored value the bar shows what the
    // board already has; either way it is written back to the board.
    device.GetAdjustment(adjustment, 0, &current);
    const int stored = this->stored().GetIntegerValue(AdjustmentKey(configuration_, adjustment).c_str(), current);
    device.SetAdjustment(adjustment, 0, stored);
    bar->setValue(stored);
    value->setText(valueText(stored + 1));
    value->setEnabled(enabled);
}

void CCamCfgDlgA::offsetScrolled(QScrollBar *bar, QLabel *value, const GUID &adjustment) {
    const int position = bar->sliderPosition();
    value->setText(valueText(position + 1));
    stored().SetIntegerValue(AdjustmentKey(configuration_, adjustment).c_str(), position);
    Devices().Device(-1).SetAdjustment(adjustment, 0, position);
}

void CCamCfgDlgA::slotScrolled(int slot) {
    const GUID *adjustment = AdjustmentSlots(type_)[slot].adjustment;
    if (!adjustment) return;
    const int position = slotBars_[slot]->sliderPosition();
    slotValues_[slot]->setText(valueText(position + 1));
    // Example: position 100 sends 25600 to the board and to the file under this configuration's
    // key.
    Devices().Device(-1).SetAdjustment(*adjustment, 0, position * kSlotScale);
    stored().SetIntegerValue(AdjustmentKey(configuration_, *adjustment).c_str(), position * kSlotScale);
}

// Picks the stored-configuration object for the current device's board type, so adjustment values
// are kept per board type.
CInputConfig &CCamCfgDlgA::stored() { return configurations_.ForBoardType(Devices().Device(-1).Type()); }

}  // namespace korvo::viewer
