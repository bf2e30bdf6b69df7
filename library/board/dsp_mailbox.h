// The host's side of the mailboxes in DSP memory: commands go out through the command
// block and the doorbell, events come in through the event mailbox and the handshake.
// Every exchange holds the board's command mutex, shared by all processes.
#pragma once

#include "driver/kernel_interface.h"
#include "platform/named_mutex.h"

#include <korvo_wire/mailbox.h>

namespace korvo {

struct DspEvent {
    uint32_t code;
    uint8_t payload[wire::kEventPayloadSize];
    uint32_t tail;
};

class DspMailbox {
public:
    DspMailbox(IKernelInterface &channel, platform::NamedMutex &commandMutex)
        : channel_(channel), commandMutex_(commandMutex) {}

    // One command exchange; `reply` and `result` may be null.
    HRESULT SendCommand(uint32_t command, const void *parameters, uint32_t length, void *reply, uint32_t replyLength,
                        uint32_t timeoutMs, uint32_t *result);
    // Takes the event the DSP posted and hands the mailbox back.
    HRESULT ReadEvent(DspEvent &event);
    // Waits (at most a second, without error) until the DSP has seen the mailbox handed
    // back; by the time an event has been handled it usually has.
    void WaitUntilEventTaken();

private:
    HRESULT RingDoorbell() REQUIRES(commandMutex_);

    IKernelInterface &channel_;
    // Machine-wide, for this board: one exchange with the DSP at a time, from any process.
    // Held while the exchange waits for the DSP; never while an event is dispatched.
    platform::NamedMutex &commandMutex_;
};

}  // namespace korvo
