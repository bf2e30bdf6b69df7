/*
 * Reads the Camera Link status through one program command and changes the camera control bit by
 * reading and rewriting a board register.
 */
#include "models/camera_link_controls.h"

#include "board/board_registers.h"

#include <korvo_wire/mailbox.h>

#include <cstring>

namespace korvo {
namespace {

constexpr uint32_t kStatusTimeoutMs = 1000;
constexpr uint32_t kControlRegister = 1;
constexpr uint32_t kControlBit = 0x4;

}  // namespace

HRESULT ReadCameraLinkStatus(BoardCommands &board, std::array<uint32_t, 4> *words) {
    // Word 0 is the program's result; the status follows it.
    uint32_t reply[9] = {};
    // The reply is nine words, but only words 1 to 4 are passed on; any failed exchange becomes
    // E_FAIL.
    if (Failed(board.Exchange(wire::CMD_CL_STATUS, nullptr, 0, reply, sizeof reply, kStatusTimeoutMs, nullptr)))
        return E_FAIL;
    std::memcpy(words->data(), reply + 1, sizeof *words);
    return S_OK;
}

HRESULT SetCameraControlBit(BoardCommands &board, bool enable) {
    uint32_t value = 0;
    if (Failed(ReadBoardRegister(board, kControlRegister, &value))) return E_FAIL;
    // A change made to register 1 between this read and the write below would be overwritten.
    value = enable ? value | kControlBit : value & ~kControlBit;
    return Failed(WriteBoardRegister(board, kControlRegister, value)) ? E_FAIL : S_OK;
}

}  // namespace korvo
