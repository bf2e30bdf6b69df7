// Register transfers to the board's on-board peripherals, through the DSP program.
#include "board/dm642.h"

#include <korvo_wire/mailbox.h>

#include <algorithm>
#include <cstring>

namespace korvo {
namespace {

// Time-out used for every transfer except the bulk load's finishing block.
constexpr uint32_t kTimeoutMs = 10000;
constexpr uint32_t kBulkLoadFinishTimeoutMs = 8000;
constexpr uint32_t kBulkBlocks = 64;
constexpr uint32_t kBulkBlockBytes = 128;

// Copies at most std::size(block.data) 16-bit words. When data is null or count is zero,
// block.data keeps the zeroes it was initialised with.
void CopyWords(wire::PeripheralBlock &block, const void *data, uint32_t count) {
    const uint32_t words = std::min<uint32_t>(count, std::size(block.data));
    if (data && words) std::memcpy(block.data, data, words * sizeof(uint16_t));
}

}  // namespace

HRESULT CDM642::PeripheralAccess(uint32_t bus, uint32_t reg, uint32_t direction, uint32_t count, const void *data,
                                 uint32_t *result) {
    wire::PeripheralBlock block{direction, bus, reg, count, {}};
    // Sends the whole block. The caller's result pointer receives the program's answer only when
    // withResult is true.
    auto send = [&](bool withResult, uint32_t timeoutMs = kTimeoutMs) {
        return SendCommandResult(wire::CMD_PERIPHERAL, &block, sizeof block, timeoutMs, 0,
                                 withResult ? result : nullptr);
    };
    switch (bus) {
    case 2:
        if (direction == 1) return send(true);
        // Any direction other than 0 (write) or 1 (read) returns S_OK without sending anything.
        if (direction != 0) return S_OK;
        CopyWords(block, data, count);
        return send(false);
    case 3:
    case 4: {
        if (direction == 1) return send(true);
        if (direction != 0) return S_OK;
        CopyWords(block, data, count);
        // The value returned is that of the last read-back. With a count of 0, the write's own
        // result is returned instead.
        HRESULT hr = send(true);
        // Read back each register just written.
        block.direction = 1;
        for (uint32_t i = 0; i < count; ++i) {
            hr = send(true);
            ++block.reg;
        }
        return hr;
    }
    case 5:
        if (direction == 1) return send(true);
        if (direction != 0) return S_OK;
        // The count is forced to 8 and 16 bytes are copied, whatever the caller passed as count.
        block.count = 8;
        if (data) std::memcpy(block.data, data, 16);
        return send(true);
    // Direction is not looked at here.
    case 7: {
        // Bulk load: 8192 bytes in 64 blocks, then a finishing block on bus 6.
        block.count = kBulkBlocks;
        for (uint32_t k = 0; k < kBulkBlocks; ++k) {
            // Block k goes to reg 64*k and takes bytes 128*k onward: k 1 is reg 64, bytes 128 to
            // 255; k 63 is reg 4032, bytes 8064 to 8191.
            block.reg = kBulkBlocks * k;
            if (data)
                std::memcpy(block.data, static_cast<const uint8_t *>(data) + kBulkBlockBytes * k, kBulkBlockBytes);
            // The results of the 64 block sends are not checked. Only the finishing block's result
            // is returned.
            send(false);
        }
        std::memset(block.data, 0, sizeof block.data);
        block.bus = 6;
        block.count = 0;
        return send(false, kBulkLoadFinishTimeoutMs);
    }
    // Any other bus returns S_OK without sending a command.
    default: return S_OK;
    }
}

}  // namespace korvo
