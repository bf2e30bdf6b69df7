// The slot table by input type code; the derived YPbPr + Sync configurations are recognised by
// what the analog configuration object made of each YPbPr one in this run.
#include "pages/adjustment_table.h"

#include "model/identifiers.h"
#include "model/input_table.h"

#include <korvo_base/guid_text.h>

namespace korvo::viewer {
namespace {

// consteval makes every call run during compilation, so each GUID below is already complete when
// the program starts and nothing is parsed at run time.
consteval GUID Id(const char *text) { return korvo::base::GuidLiteral(text); }

// A null adjustment marks an empty slot; every row below is padded with it up to kAdjustmentSlots
// entries.
constexpr AdjustmentSlot kEmpty{nullptr, nullptr};

const AdjustmentSlot kVideoSlots[kAdjustmentSlots] = {{&KVADJUST_BRIGHTNESS, "Brightness"},
                                                      {&KVADJUST_CONTRAST, "Contrast"},
                                                      {&KVADJUST_HUE, "Hue"},
                                                      {&KVADJUST_SATURATION, "Saturation"},
                                                      kEmpty,
                                                      kEmpty};
// Slot k lands in row k / 2 and column pair k % 2 on the analog page. This order therefore puts
// Red, Green and Blue Gain down the left column and Brightness and Contrast down the right.
const AdjustmentSlot kRgbSlots[kAdjustmentSlots] = {
    {&KVADJUST_RED_GAIN, "Red Gain"}, {&KVADJUST_BRIGHTNESS, "Brightness"}, {&KVADJUST_GREEN_GAIN, "Green Gain"},
    {&KVADJUST_CONTRAST, "Contrast"}, {&KVADJUST_BLUE_GAIN, "Blue Gain"},   kEmpty};
const AdjustmentSlot kComponentSlots[kAdjustmentSlots] = {{&KVADJUST_Y_GAIN, "Y Gain"},
                                                          {&KVADJUST_Y_OFFSET, "Y Offset"},
                                                          {&KVADJUST_PB_SATURATION, "Pb Saturation"},
                                                          {&KVADJUST_PR_SATURATION, "Pr Saturation"},
                                                          kEmpty,
                                                          kEmpty};
const AdjustmentSlot kRs170Slots[kAdjustmentSlots] = {
    {&KVADJUST_BRIGHTNESS, "Brightness"}, {&KVADJUST_CONTRAST, "Contrast"}, kEmpty, kEmpty, kEmpty, kEmpty};
// Returned for every type code the switch does not name, such as HD-SDI, so callers can always
// index six slots.
const AdjustmentSlot kNoSlots[kAdjustmentSlots] = {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty};

// By the position of the YPbPr configuration the derived one comes from: NTSC CCIR, PAL CCIR,
// NTSC square pixel, PAL square pixel.
constexpr GUID kYPbPrSyncReplacements[4] = {
    Id("{824503D4-FF2A-42E8-9DEF-52BF3820F107}"), Id("{DF859674-2BFC-4642-98A0-A8A8B9DC9077}"),
    Id("{8C6B132C-B866-492B-B92F-E325CEDAB6B0}"), Id("{E02D2BB3-C031-4DAB-A1DC-A197DBF09446}")};

}  // namespace

const GUID kAdjustXOffset = Id("{934ABBEA-9228-4CBA-95DE-FE2990B17506}");
const GUID kAdjustYOffset = Id("{411DBBCE-A90C-4442-96F3-BC0A1296A91F}");
const GUID kAdjustAutoRgbGain = Id("{0DC986D3-F329-4C2B-8098-F7F02FA7E32A}");

// Each pair of type codes (with and without sync) shares one row of slots.
const AdjustmentSlot *AdjustmentSlots(int type) {
    switch (type) {
    case kInputComposite:
    case kInputSVideo: return kVideoSlots;
    case kInputRgb:
    case kInputRgbSync: return kRgbSlots;
    case kInputYPbPr:
    case kInputYPbPrSync: return kComponentSlots;
    case kInputRs170: return kRs170Slots;
    default: return kNoSlots;
    }
}

bool IsColourGain(const GUID &adjustment) {
    return SameIdentifier(adjustment, KVADJUST_RED_GAIN) || SameIdentifier(adjustment, KVADJUST_GREEN_GAIN) ||
           SameIdentifier(adjustment, KVADJUST_BLUE_GAIN);
}

// Looks up the YPbPr + Sync configuration for each standard and sampling pair and returns the
// fixed identifier at the matching position. For example, a match on the PAL square-pixel row
// (ntsc false, ccir false) is position 3 and gives the fourth replacement.
GUID AdjustmentConfiguration(const GUID &configuration) {
    // Read together by position, these two arrays give NTSC CCIR, PAL CCIR, NTSC square pixel and
    // PAL square pixel, the order kYPbPrSyncReplacements is laid out in.
    const bool ntsc[4] = {true, false, true, false};
    const bool ccir[4] = {true, true, false, false};
    for (int position = 0; position < 4; ++position) {
        const InputRow *row = FindInputRow(kInputYPbPrSync, ntsc[position], ccir[position]);
        if (SameIdentifier(InputConfiguration(*row), configuration)) return kYPbPrSyncReplacements[position];
    }
    // Anything that matched none of the four rows comes back unchanged, including every other
    // input type's configuration.
    return configuration;
}

}  // namespace korvo::viewer
