// The board's own registers (in its FPGA), read and written through the DSP program.
#pragma once

#include "board/board_commands.h"

#include <cstdint>

namespace korvo {

HRESULT ReadBoardRegister(BoardCommands &board, uint32_t reg, uint32_t *value);
HRESULT WriteBoardRegister(BoardCommands &board, uint32_t reg, uint32_t value);

}  // namespace korvo
