// The Camera Link controls of the Birch variants that have them: the link status the DSP
// program reads from the FPGA, and the camera control bit in board register 1. What the
// status words and the bit mean is the FPGA's; the host passes them on unchanged.
#pragma once

#include "board/board_commands.h"

#include <array>
#include <cstdint>

namespace korvo {

// The program's four link status words.
HRESULT ReadCameraLinkStatus(BoardCommands &board, std::array<uint32_t, 4> *words);
// Sets or clears bit 2 of board register 1, keeping the register's other bits.
HRESULT SetCameraControlBit(BoardCommands &board, bool enable);

}  // namespace korvo
