// The analog page's adjustments: for each input type six slots (an adjustment and its label, or
// nothing), the adjustments the page drives beyond them, and the fixed configurations the
// derived YPbPr + Sync inputs keep their values under.
#pragma once

#include <korvo/korvo.h>

namespace korvo::viewer {

inline constexpr int kAdjustmentSlots = 6;

struct AdjustmentSlot {
    // Null for an empty slot.
    const GUID *adjustment;
    const char *label;
};

// The row of slots for an input type code; every slot empty for a code without adjustments.
const AdjustmentSlot *AdjustmentSlots(int type);

// The three colour gains, which Auto RGB Gain takes over.
bool IsColourGain(const GUID &adjustment);

// Adjustments the library names no constant for.
extern const GUID kAdjustXOffset;
extern const GUID kAdjustYOffset;
extern const GUID kAdjustAutoRgbGain;

// The configuration the page keeps its values under for `configuration`: a fixed one for each
// of the four derived YPbPr + Sync configurations (which are new in every run), else itself.
GUID AdjustmentConfiguration(const GUID &configuration);

}  // namespace korvo::viewer
