// The setting an input adjustment's value is kept under: one per standard, sampling and video
// type of the configuration the analog page shows, and per adjustment.
#pragma once

#include <korvo/korvo.h>

#include <string>

namespace korvo::viewer {

// "kvAdj_<videoStandard>_<squarePixel>_<videoType>-<adjustment in lower-case hex>", from the
// record of `configuration`.
std::u16string AdjustmentKey(const GUID &configuration, const GUID &adjustment);

}  // namespace korvo::viewer
