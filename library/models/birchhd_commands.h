// What the Birch HD sends its DSP program, apart from the board object: the input codes, the
// EDID and HDCP transfers, the input set-up with its busy poll, the scaled size and the
// scaler's masks. Each works over the board's narrow command interface, so that exactly what
// is sent can be watched.
#pragma once

#include "board/board_commands.h"
#include "core/com.h"
#include "sources/video_config.h"

#include <array>
#include <cstdint>
#include <optional>

namespace korvo {

// The decoder input code of an analog input: the Alder's table on variant 4 boards (the
// same decoder wiring), the Birch HD's own on the others. Nothing for a combination the
// board does not have.
std::optional<uint32_t> BirchHdInputCode(int32_t videoType, int32_t input, uint32_t variant);

// The EDID and HDCP memories move through one command each, in pieces of at most 256 bytes.
inline constexpr uint32_t kReceiverPiece = 256;
enum class ReceiverMemory { Edid, Hdcp };
// One piece at `offset`: min(length, 256) bytes.
HRESULT ReadReceiverPiece(BoardCommands &port, ReceiverMemory memory, uint32_t offset, void *buffer, uint32_t length);
HRESULT WriteReceiverPiece(BoardCommands &port, ReceiverMemory memory, uint32_t offset, const void *data,
                           uint32_t length);
// Any length, piece after piece, the offset advancing by each piece.
HRESULT ReadReceiverMemory(BoardCommands &port, ReceiverMemory memory, uint32_t offset, void *buffer, uint32_t length);
HRESULT WriteReceiverMemory(BoardCommands &port, ReceiverMemory memory, uint32_t offset, const void *data,
                            uint32_t length);

// Sends the input set-up and polls the input status every 100 ms until it is ready, for at
// most 15 s after the set-up (a board still busy then is not a failure).
HRESULT SetUpInput(BoardCommands &port, uint32_t inputCode, const KvVideoConfig &video);

// The size frames arrive at: from the scaler on variants 3 and 4, else from the board's
// size registers (register 1 bit 1 doubles the height).
HRESULT ReadScaledSize(BoardCommands &port, uint32_t variant, int32_t *width, int32_t *height);

// The 2048-bit column and line masks of mask scaling (bit n: byte n / 8, bit n % 8).
using ScalerMask = std::array<uint8_t, 256>;
struct ScalerMasks {
    ScalerMask columns;
    ScalerMask lines;
};
struct ScalerWindow {
    int32_t sourceWidth, sourceHeight;
    int32_t left, top;
    int32_t destinationWidth, destinationHeight;
};
ScalerMasks BuildScalerMasks(const ScalerWindow &window);

}  // namespace korvo
