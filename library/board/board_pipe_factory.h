// Board pipes are destinations, and destinations are made in the capture layer above the
// board. The board decides which slot a new pipe holds and which code the DSP runs it with;
// the capture layer, which defines this function, makes the object (CDM642VidoutPipe for
// the video-output code, else CDM642Pipe), holding a reference to the board.
#pragma once

#include "core/com.h"

#include <cstdint>

namespace korvo {

class CDM642;

// A new pipe object with one reference in *result; E_OUTOFMEMORY when none can be made.
HRESULT MakeBoardPipe(CDM642 &board, const GUID &pipe, uint32_t code, uint32_t slot, IUnknown **result);

}  // namespace korvo
