// What kvcapture info adds for the models that can tell more once opened: a Birch HD's
// receiver display data (EDID) decoded and its identity strings, and the Camera Link status
// of the Birch variants that have the Camera Link controls.
#pragma once

#include "boards.h"

namespace kvcapture {

// Prints key=value lines after the hardware information; nothing for the other models.
// The exit code: the board may have to be opened, which can fail.
int PrintModelInfo(const BoardChoice &board);

}  // namespace kvcapture
