// The analog inputs the viewer offers: for each input type code, standard and sampling, the
// name shown in the side bar and the source configuration that selects the input. The
// YPbPr + Sync inputs have no built-in configuration; CAnalogConfig derives theirs at start,
// anew in every run.
#pragma once

#include "resource_string.h"

#include <korvo/korvo.h>

namespace korvo::viewer {

// The analog page's codes for the kind of input.
enum InputType {
    kInputComposite = 0,
    kInputSVideo = 1,
    kInputRgb = 2,
    kInputYPbPr = 3,
    kInputRs170 = 4,
    kInputRgbSync = 5,
    kInputYPbPrSync = 6,
    kInputHdSdi = 7,
};

// Record values (KvSourceConfig::videoStandard) of the analog source configurations.
inline constexpr int kVideoStandardNtsc = 0;
inline constexpr int kVideoStandardPal = 1;
inline constexpr int kVideoStandardHdSdi = 5;

// The input kind a configuration record stands for; composite for a video type it has none.
int InputTypeOf(const KvSourceConfig &record);

struct InputRow {
    int type;
    ResourceString name;
    // The configuration that selects the input; for a derived row, the one it is derived from.
    GUID configuration;
    bool derived;
};

// The row for a type code (0..7), standard and sampling; null for any other type code.
const InputRow *FindInputRow(int type, bool ntsc, bool ccir);

// The configuration that selects the row's input: a derived row's as last made.
GUID InputConfiguration(const InputRow &row);

// The YPbPr configurations the derived ones are made from, in the order they are made: NTSC
// CCIR, PAL CCIR, NTSC square pixel, PAL square pixel.
extern const GUID kYPbPrConfigurations[4];

// Keeps the configuration derived from kYPbPrConfigurations[position].
void KeepDerivedYPbPrSync(int position, const GUID &configuration);

}  // namespace korvo::viewer
