#include "board/serial_line.h"

#include "platform/clock.h"

#include <korvo_wire/mailbox.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvo {
namespace {

constexpr uint32_t kSetupTimeoutMs = 10000;
constexpr uint32_t kSendTimeoutMs = 10000;
// The program waits up to 100 ms for bytes before it answers a receive; the host waits
// longer than that, or every quiet poll would count as a command that went unanswered.
constexpr uint32_t kReceiveTimeoutMs = 1000;

struct SetupBlock {
    int32_t baud;
    int32_t dataBits;
    int32_t stopBits;  // the program takes stop bits before parity
    int32_t parity;
};

struct SendBlock {
    uint32_t count;
    uint32_t millisecondsLeft;  // the program accepts only what the line moves before then
    uint8_t data[256 - 8];
};
static_assert(sizeof(SendBlock) == 256);

// Asked with the count wanted; answered in place with the count received and the bytes.
struct ReceiveBlock {
    uint32_t count;
    uint8_t data[256 - 4];
};
static_assert(sizeof(ReceiveBlock) == 256 && sizeof(ReceiveBlock::data) == kSerialReceiveChunk);

// A point on the 32-bit millisecond tick, which wraps: compared by difference.
class Deadline {
public:
    // Time-outs beyond the tick's half range could not be told from the past.
    explicit Deadline(uint32_t timeoutMs)
        : at_(platform::TickCount() + std::min<uint32_t>(timeoutMs, std::numeric_limits<int32_t>::max())) {}
    // Milliseconds until the deadline; 0 or less once it has come.
    int32_t Left() const { return int32_t(at_ - platform::TickCount()); }

private:
    uint32_t at_;
};

}  // namespace

HRESULT SetupSerialLine(BoardCommands &board, int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits) {
    const SetupBlock block{baud, dataBits, stopBits, parity};
    return Failed(board.Exchange(wire::CMD_SERIAL_SETUP, &block, sizeof block, nullptr, 0, kSetupTimeoutMs, nullptr))
               ? E_FAIL
               : S_OK;
}

HRESULT SendSerial(BoardCommands &board, uint32_t *length, const void *data, uint32_t timeoutMs) {
    if (!length || !data) return E_POINTER;
    const Deadline deadline(timeoutMs);
    const auto *bytes = static_cast<const uint8_t *>(data);
    uint32_t sent = 0;
    while (sent < *length) {
        const int32_t left = deadline.Left();
        if (left <= 0) break;
        SendBlock block{};
        block.count = std::min(*length - sent, kSerialSendChunk);
        block.millisecondsLeft = uint32_t(left);
        std::memcpy(block.data, bytes + sent, block.count);
        uint32_t accepted = 0;
        if (Failed(board.Exchange(wire::CMD_SERIAL_SEND, &block, sizeof block, nullptr, 0, kSendTimeoutMs, &accepted)))
            return E_FAIL;
        // More than was offered is no count at all: a program that refuses answers -1.
        if (accepted > block.count) return E_FAIL;
        sent += accepted;
    }
    *length = sent;
    return S_OK;
}

HRESULT ReceiveSerial(BoardCommands &board, uint32_t *length, void *buffer, uint32_t timeoutMs) {
    if (!length || !buffer) return E_POINTER;
    const Deadline deadline(timeoutMs);
    auto *bytes = static_cast<uint8_t *>(buffer);
    uint32_t got = 0;
    while (got < *length && deadline.Left() > 0) {
        ReceiveBlock block{};
        block.count = *length - got;
        uint32_t status = 0;
        if (Failed(board.Exchange(wire::CMD_SERIAL_RECEIVE, &block, sizeof block, &block, sizeof block,
                                  kReceiveTimeoutMs, &status)) ||
            int32_t(status) < 0)
            return E_FAIL;
        const uint32_t take = std::min({status, *length - got, kSerialReceiveChunk});
        std::memcpy(bytes + got, block.data, take);
        got += take;
    }
    *length = got;
    return S_OK;
}

}  // namespace korvo
