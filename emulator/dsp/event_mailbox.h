// The DSP program's side of the event mailbox: events wait in a queue and go out one at a
// time, each with one raise of the host interrupt; the next goes out once the host has
// taken the last (handshake word set to 1 and the doorbell rung).
#pragma once

#include "bus/event_registry.h"
#include "dsp/dsp_memory.h"
#include "dsp/dsp_trace.h"

#include <korvo_wire/mailbox.h>

#include <array>
#include <cstdint>
#include <deque>
#include <span>

namespace korvo::emulator {

class EventMailbox {
public:
    static constexpr size_t kPayloadWords = wire::kEventPayloadSize / 4;
    // Events a host leaves untaken pile up no further than this.
    static constexpr size_t kQueueLimit = 256;

    EventMailbox(const DspMemory &memory, EventRegistry &interrupt, DspTrace &trace)
        : memory_(memory), interrupt_(interrupt), trace_(trace) {}

    // A program starts: nothing posted, nothing queued.
    void Reset();
    // `words` has at most kPayloadWords words; the rest of the payload is zero. False when
    // the queue is full.
    bool Post(uint32_t code, std::span<const uint32_t> words, uint32_t tick);
    // On each host interrupt: take the handshake, post the next event.
    void Service(uint32_t tick);

    uint64_t PostedCount() const { return posted_; }

private:
    struct Event {
        uint32_t code;
        std::array<uint32_t, kPayloadWords> payload;
    };

    void PostNext(uint32_t tick);

    const DspMemory &memory_;
    EventRegistry &interrupt_;
    DspTrace &trace_;
    std::deque<Event> queue_;
    bool awaitingHandshake_ = false;
    uint64_t posted_ = 0;
};

}  // namespace korvo::emulator
