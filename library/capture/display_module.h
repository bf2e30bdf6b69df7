// DirectDraw and GDI painting: libddraw.so, the module the library loads as "ddraw.dll" (beside
// libkorvo.so first, then by name), with its entries looked up on first use and kept for the
// life of the process, as the system's module is.
#pragma once

#include <ddraw.h>

namespace korvo {

struct DisplayModule {
    DirectDrawCreateExFunction directDrawCreateEx;
    GetDCFunction getDC;
    ReleaseDCFunction releaseDC;
    GetClientRectFunction getClientRect;
    IsWindowFunction isWindow;
    SetStretchBltModeFunction setStretchBltMode;
    StretchDIBitsFunction stretchDIBits;
};

// Null when the module, or any of its entries, is missing (says so in the debug output).
const DisplayModule *LoadDisplayModule();

}  // namespace korvo
