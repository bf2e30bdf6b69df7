#include "board/board_registers.h"

#include <korvo_wire/mailbox.h>

namespace korvo {
namespace {

// The program may be busy with the FPGA for a long while before it gets to the register.
constexpr uint32_t kRegisterTimeoutMs = 60000;
constexpr uint32_t kRead = 1;
constexpr uint32_t kWrite = 0;

}  // namespace

HRESULT ReadBoardRegister(BoardCommands &board, uint32_t reg, uint32_t *value) {
    if (!value) return E_POINTER;
    const uint32_t block[3] = {kRead, reg, 0};
    return board.Exchange(wire::CMD_BOARD_REGISTER, block, sizeof block, nullptr, 0, kRegisterTimeoutMs, value);
}

HRESULT WriteBoardRegister(BoardCommands &board, uint32_t reg, uint32_t value) {
    const uint32_t block[3] = {kWrite, reg, value};
    uint32_t result = 0;
    return board.Exchange(wire::CMD_BOARD_REGISTER, block, sizeof block, nullptr, 0, kRegisterTimeoutMs, &result);
}

}  // namespace korvo
