#include "board/dsp_mailbox.h"

#include "board/poll.h"
#include "core/debug_print.h"

#include <korvo_wire/dsp_space.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace korvo {
namespace {

constexpr uint32_t kDoorbellTimeoutMs = 100;
constexpr uint32_t kHandshakeTimeoutMs = 1000;
// How long a command waits when the DSP left an earlier one unanswered. A program that
// works again answers at once; one that hangs would otherwise make every later command
// (a close sends several) wait out its whole time-out.
constexpr uint32_t kAfterUnansweredTimeoutMs = 500;

// One sequence number per process, for every command of every board.
std::atomic<uint8_t> sequence{0};

class SCOPED_CAPABILITY CommandLock {
public:
    explicit CommandLock(platform::NamedMutex &mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~CommandLock() RELEASE() { mutex_.Unlock(); }

private:
    platform::NamedMutex &mutex_;
};

}  // namespace

HRESULT DspMailbox::RingDoorbell() {
    PollResult idle = PollUntil(channel_, kDoorbellTimeoutMs, [&] {
        uint32_t status = 0;
        if (Failed(channel_.ReadRegister(wire::reg::kPciInterruptStatus, &status))) return PollResult::Failed;
        return status & wire::kHostInterruptPending ? PollResult::TimedOut : PollResult::Done;
    });
    if (idle != PollResult::Done) return E_FAIL;
    uint32_t control = 0;
    if (Failed(channel_.ReadRegister(wire::reg::kHostDspControl, &control)) ||
        Failed(channel_.WriteRegister(wire::reg::kHostDspControl, control | wire::kHostDspInterrupt)))
        return E_FAIL;
    return S_OK;
}

HRESULT DspMailbox::SendCommand(uint32_t command, const void *parameters, uint32_t length, void *reply,
                                uint32_t replyLength, uint32_t timeoutMs, uint32_t *result) {
    if (length > wire::kMaxCommandParameters || (length && !parameters) || replyLength > wire::kMaxCommandParameters)
        return E_INVALIDARG;
    CommandLock lock(commandMutex_);
    // The DSP clears the command word when it has answered; still set, it holds a command
    // of an earlier exchange, of any process, that timed out.
    uint32_t earlier = 0;
    if (HRESULT hr = channel_.ReadMemory(wire::kCommandWord, &earlier, 4); Failed(hr)) return hr;
    if (earlier) timeoutMs = std::min(timeoutMs, kAfterUnansweredTimeoutMs);
    const uint32_t word = command | uint32_t(sequence.fetch_add(1)) << 24;

    uint8_t block[wire::kCommandBlockSize] = {};
    std::memcpy(block, &word, 4);
    std::memcpy(block + 4, &length, 4);
    if (length) std::memcpy(block + 8, parameters, length);
    if (Failed(channel_.WriteMemory(wire::kCommandBlock, block, sizeof block))) return E_FAIL;

    uint8_t events[wire::kEventMailboxSize];
    if (HRESULT hr = channel_.ReadMemory(wire::kEventMailbox, events, sizeof events); Failed(hr)) return hr;
    if (Failed(RingDoorbell())) return E_FAIL;

    PollResult done = PollUntil(channel_, timeoutMs, [&] {
        uint32_t current = 0;
        if (Failed(channel_.ReadMemory(wire::kCommandWord, &current, 4))) return PollResult::Failed;
        return current == 0 ? PollResult::Done : PollResult::TimedOut;
    });
    if (done == PollResult::TimedOut)
        DebugPrint("Command timeout cmd %08x id %02x\n", word, unsigned(uint8_t(sequence.load() - 1)));
    if (done != PollResult::Done) return E_FAIL;

    if (reply && replyLength) {
        if (Failed(channel_.ReadMemory(wire::kCommandParameters, reply, replyLength))) return E_FAIL;
        if (result) std::memcpy(result, reply, std::min<uint32_t>(4, replyLength));
    } else if (result) {
        if (Failed(channel_.ReadMemory(wire::kCommandParameters, result, 4))) return E_FAIL;
    }
    return S_OK;
}

HRESULT DspMailbox::ReadEvent(DspEvent &event) {
    uint8_t mailbox[wire::kEventMailboxSize];
    {
        CommandLock lock(commandMutex_);
        if (HRESULT hr = channel_.ReadMemory(wire::kEventMailbox, mailbox, sizeof mailbox); Failed(hr)) return hr;
        const uint32_t taken = 1;
        if (HRESULT hr = channel_.WriteMemory(wire::kEventHandshake, &taken, 4); Failed(hr)) return hr;
        if (HRESULT hr = RingDoorbell(); Failed(hr)) return hr;
    }
    std::memcpy(&event.code, mailbox + wire::kEventCode, 4);
    std::memcpy(event.payload, mailbox + wire::kEventPayload, wire::kEventPayloadSize);
    std::memcpy(&event.tail, mailbox + wire::kEventTail, 4);
    return S_OK;
}

void DspMailbox::WaitUntilEventTaken() {
    // The DSP clears the handshake when it has seen it; not seeing that is no error.
    PollUntil(channel_, kHandshakeTimeoutMs, [&] {
        uint32_t handshake = 1;
        if (Failed(channel_.ReadMemory(wire::kEventHandshake, &handshake, 4))) return PollResult::Failed;
        return handshake == 0 ? PollResult::Done : PollResult::TimedOut;
    });
}

}  // namespace korvo
