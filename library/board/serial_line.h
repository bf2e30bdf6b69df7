// The camera serial line as the board's DSP program offers it: setting the line up, and
// moving bytes in both directions before a caller's deadline. The program takes at most
// 247 bytes a send and gives at most 252 a receive, so longer transfers go in chunks; a
// deadline that runs out is not an error, the length says how far the transfer got.
#pragma once

#include "board/board_commands.h"

#include <cstdint>

namespace korvo {

inline constexpr uint32_t kSerialSendChunk = 247;
inline constexpr uint32_t kSerialReceiveChunk = 252;

HRESULT SetupSerialLine(BoardCommands &board, int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits);
// *length bytes of `data` in; the bytes the program accepted out.
HRESULT SendSerial(BoardCommands &board, uint32_t *length, const void *data, uint32_t timeoutMs);
// Up to *length bytes into `buffer`; the bytes received out.
HRESULT ReceiveSerial(BoardCommands &board, uint32_t *length, void *buffer, uint32_t timeoutMs);

}  // namespace korvo
