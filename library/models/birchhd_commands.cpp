/*
 * Builds and sends the Birch HD's command blocks over a BoardCommands port. Receiver memory moves
 * in pieces of at most 256 bytes, each piece one Exchange that uses its block as both request and
 * reply. The input set-up is followed by a status poll that runs until the program is idle or the
 * time runs out. The scaled size comes from the scaler on variants 3 and 4 and from the size
 * registers on the others. The scaler's column and line bitmasks are built from a window. The
 * functions keep no state of their own; everything lives in the caller's port and buffers.
 */
#include "models/birchhd_commands.h"

#include "board/board_registers.h"
#include "models/alder.h"
#include "platform/clock.h"

#include <korvo_wire/mailbox.h>

#include <algorithm>
#include <cstring>

namespace korvo {
namespace {

// Ten seconds for each receiver piece, so a long transfer can take this once per piece.
constexpr uint32_t kReceiverTimeoutMs = 10000;
// Direction word of a ReceiverBlock: 0 asks the program for bytes, 1 hands it the data.
constexpr uint32_t kReceiverRead = 0, kReceiverWrite = 1;
constexpr uint32_t kSetUpTimeoutMs = 15000;
// Each status poll waits at most one second for its answer, separately from the 15 s set-up limit.
constexpr uint32_t kStatusTimeoutMs = 1000;
constexpr uint32_t kBusyPollMs = 100;
constexpr uint32_t kQueryTimeoutMs = 1000;
// Columns of kInputCodes, so an input number must be below 9; rows are the five input kinds in the
// order given below.
constexpr int32_t kInputs = 9;
constexpr int32_t kInputKinds = 5;
// Variants 3 and 4 answer CMD_SCALER_QUERY; lower variants report their size through board
// registers 1 to 5.
constexpr uint32_t kScalerVariantFirst = 3;
// Bit of size register 1 that makes ReadScaledSize double the height it read.
constexpr uint32_t kDoubledHeight = 0x2;
// 2048 bits fill the 256 bytes of a ScalerMask; SetBit drops any bit outside 0 to 2047.
constexpr int32_t kMaskBits = 2048;

// Decoder input codes by input kind (composite, S-Video, RGB, YPbPr, RS-170) and input; -1
// where the board has no such input.
constexpr int kInputCodes[kInputKinds][kInputs] = {
    {0x00, 0x04, 0x08, 0x01, 0x02, 0x05, 0x06, 0x09, 0x0A},
    {0x44, 0x45, 0x46, 0x5C, 0x5D, 0x5E, -1, -1, -1},
    {0x84, 0x85, 0x86, -1, -1, -1, -1, -1, -1},
    {0x94, 0x95, 0x96, -1, -1, -1, -1, -1, -1},
    {0x00, 0x04, 0x08, 0x01, 0x02, 0x05, 0x06, 0x09, 0x0A},
};

// CMD_EDID and CMD_HDCP: {offset, count, direction, data}; a read answers in the same layout.
struct ReceiverBlock {
    uint32_t offset;
    uint32_t count;
    uint32_t direction;
    // Only the first `count` bytes matter; the rest are zero because every block is built with an
    // empty initialiser.
    uint8_t data[kReceiverPiece];
};
// Three 32-bit words and 256 data bytes, 12 + 256 = 268, with no padding between them.
static_assert(sizeof(ReceiverBlock) == 268);

// CMD_HD_SET_INPUT: {0, 0, input code, the video configuration}.
struct HdSetInputBlock {
    uint32_t reserved[2];
    uint32_t inputCode;
    KvVideoConfig config;
};
// Pins the layout: 8 reserved bytes and a 4-byte code leave 132 bytes for KvVideoConfig.
static_assert(sizeof(HdSetInputBlock) == 144);

// EDID and HDCP share the block layout and differ only in the command number.
uint32_t ReceiverCommand(ReceiverMemory memory) {
    return memory == ReceiverMemory::Edid ? wire::CMD_EDID : wire::CMD_HDCP;
}

// The reply is read back over the block in place. A transport failure and a negative status word
// from the program both become E_FAIL, so callers cannot tell them apart.
HRESULT Exchange(BoardCommands &port, ReceiverMemory memory, ReceiverBlock &block) {
    uint32_t status = 0;
    if (Failed(port.Exchange(ReceiverCommand(memory), &block, sizeof block, &block, sizeof block, kReceiverTimeoutMs,
                             &status)) ||
        int32_t(status) < 0)
        return E_FAIL;
    return S_OK;
}

// Example: bit 10 sets mask 0x04 in byte 1 (10 / 8 = 1, 10 % 8 = 2). Bits below 0 or above 2047,
// which FillMask can produce near the edges, are ignored.
void SetBit(ScalerMask &mask, int64_t bit) {
    if (bit >= 0 && bit < kMaskBits) mask[size_t(bit / 8)] |= uint8_t(1u << (bit % 8));
}

// Bits 0 to `start`, one per destination step, and everything past the source's end.
void FillMask(ScalerMask &mask, int32_t start, int32_t source, int32_t destination) {
    // Inclusive run: start = 3 sets bits 0, 1, 2 and 3.
    for (int64_t bit = 0; bit <= start; ++bit) SetBit(mask, bit);
    // A zero or negative destination size sets no step bits, only the leading and trailing runs.
    if (destination > 0) {
        // Source pixels per destination pixel in 16.16 fixed point: source 720 and destination 360
        // give 720 * 65536 / 360 = 131072.
        const int64_t step = int64_t(source) * 65536 / destination;
        // With step 131072, k = 1 gives start + 131072 / 65535 = start + 2, and k = 360 gives
        // start + 720.
        for (int64_t k = 1; k <= destination; ++k) SetBit(mask, start + k * step / 65535);
    }
    // Trailing run from start + source up to bit 2047; a window reaching past 2047 adds none.
    for (int64_t bit = int64_t(start) + source; bit < kMaskBits; ++bit) SetBit(mask, bit);
}

}  // namespace

// Variant 4 goes wholly to the Alder's table with its third argument false. Other variants index
// kInputCodes and give nothing for an out-of-range kind or input or a -1 entry, for example
// S-Video (kind 1) input 6.
std::optional<uint32_t> BirchHdInputCode(int32_t videoType, int32_t input, uint32_t variant) {
    if (variant == 4) return AlderInputCode(videoType, input, false, variant);
    if (videoType < 0 || videoType >= kInputKinds || input < 0 || input >= kInputs) return std::nullopt;
    const int code = kInputCodes[videoType][input];
    if (code < 0) return std::nullopt;
    return uint32_t(code);
}

HRESULT ReadReceiverPiece(BoardCommands &port, ReceiverMemory memory, uint32_t offset, void *buffer, uint32_t length) {
    if (!buffer) return E_POINTER;
    ReceiverBlock block{offset, std::min(length, kReceiverPiece), kReceiverRead, {}};
    // Kept because the reply overwrites block.count with the amount the program moved.
    const uint32_t asked = block.count;
    if (HRESULT hr = Exchange(port, memory, block); Failed(hr)) return hr;
    // The program answers how much it moved in the count word; never more than was asked.
    std::memcpy(buffer, block.data, std::min(block.count, asked));
    return S_OK;
}

HRESULT WriteReceiverPiece(BoardCommands &port, ReceiverMemory memory, uint32_t offset, const void *data,
                           uint32_t length) {
    if (!data) return E_POINTER;
    ReceiverBlock block{offset, std::min(length, kReceiverPiece), kReceiverWrite, {}};
    // Only count bytes are copied, so a length over 256 writes just the first 256; the memory
    // functions below loop for the rest.
    std::memcpy(block.data, data, block.count);
    return Exchange(port, memory, block);
}

HRESULT ReadReceiverMemory(BoardCommands &port, ReceiverMemory memory, uint32_t offset, void *buffer, uint32_t length) {
    if (!buffer) return E_POINTER;
    auto *bytes = static_cast<uint8_t *>(buffer);
    // Each round moves min(length - done, 256) bytes: length 600 at offset 0 reads 256 at 0, 256
    // at 256 and 88 at 512. A zero length sends nothing and succeeds.
    for (uint32_t done = 0; done < length; done += kReceiverPiece)
        if (HRESULT hr = ReadReceiverPiece(port, memory, offset + done, bytes + done, length - done); Failed(hr))
            return hr;
    return S_OK;
}

HRESULT WriteReceiverMemory(BoardCommands &port, ReceiverMemory memory, uint32_t offset, const void *data,
                            uint32_t length) {
    if (!data) return E_POINTER;
    const auto *bytes = static_cast<const uint8_t *>(data);
    // Same piecing as the read; a failure stops the loop and leaves the earlier pieces written.
    for (uint32_t done = 0; done < length; done += kReceiverPiece)
        if (HRESULT hr = WriteReceiverPiece(port, memory, offset + done, bytes + done, length - done); Failed(hr))
            return hr;
    return S_OK;
}

HRESULT SetUpInput(BoardCommands &port, uint32_t inputCode, const KvVideoConfig &video) {
    HdSetInputBlock block{{0, 0}, inputCode, video};
    // The program takes the set-up and works on it afterwards: the poll tells when it is done.
    if (Failed(port.Exchange(wire::CMD_HD_SET_INPUT, &block, sizeof block, nullptr, 0, kSetUpTimeoutMs, nullptr)))
        return E_FAIL;
    // The limit counts from when the set-up command returned, not from the first poll.
    const uint32_t sent = platform::TickCount();
    for (;;) {
        uint32_t busy = 0;
        // The status word stays nonzero while the program is still working on the set-up.
        if (Failed(port.Exchange(wire::CMD_HD_INPUT_STATUS, nullptr, 0, nullptr, 0, kStatusTimeoutMs, &busy)))
            return E_FAIL;
        // The unsigned difference stays correct when TickCount wraps at 32 bits.
        if (busy == 0 || platform::TickCount() - sent >= kSetUpTimeoutMs) return S_OK;
        // Polls about every 100 ms, so roughly 150 rounds before the limit.
        platform::SleepMs(kBusyPollMs);
    }
}

HRESULT ReadScaledSize(BoardCommands &port, uint32_t variant, int32_t *width, int32_t *height) {
    if (!width || !height) return E_POINTER;
    if (variant >= kScalerVariantFirst && variant <= 4) {
        // The same 64-byte buffer goes out as the query and comes back as the answer.
        uint8_t block[64] = {};
        uint32_t status = 0;
        if (Failed(port.Exchange(wire::CMD_SCALER_QUERY, block, sizeof block, block, sizeof block, kQueryTimeoutMs,
                                 &status)) ||
            int32_t(status) < 0)
            return E_FAIL;
        // Width and height are two 16-bit values at bytes 4 to 7 of the answer; memcpy avoids an
        // unaligned read.
        uint16_t size[2];
        std::memcpy(size, block + 4, sizeof size);
        *width = size[0];
        *height = size[1];
        return S_OK;
    }
    // Indexed by register number, so value[0] stays unused and registers 1 to 5 land at indices 1
    // to 5.
    uint32_t value[6] = {};
    for (uint32_t reg : {1u, 2u, 3u, 4u, 5u})
        if (HRESULT hr = ReadBoardRegister(port, reg, &value[reg]); Failed(hr)) return hr;
    *width = int32_t(value[2] | value[3] << 8);
    *height = int32_t(value[4] | value[5] << 8);
    // Registers 2 and 3 hold the width's low and high bytes, 4 and 5 the height's: 0x80 and 0x02
    // give 640, and with the bit set a height of 240 becomes 480.
    if (value[1] & kDoubledHeight) *height *= 2;
    return S_OK;
}

ScalerMasks BuildScalerMasks(const ScalerWindow &window) {
    ScalerMasks masks{};
    FillMask(masks.columns, window.left, window.sourceWidth, window.destinationWidth);
    // The column mask also always has bit 2047 set; the line mask gets no such bit.
    SetBit(masks.columns, kMaskBits - 1);
    FillMask(masks.lines, window.top, window.sourceHeight, window.destinationHeight);
    return masks;
}

}  // namespace korvo
