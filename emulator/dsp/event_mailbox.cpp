/*
 * Hands queued events to the host one at a time. Post queues an event and sends it at once when no
 * handshake is pending. Service, on each doorbell, takes a handshake of 1 and sends the next
 * event. PostNext writes the code, payload and tail before it raises the interrupt.
 */
#include "dsp/event_mailbox.h"

#include <algorithm>

namespace korvo::emulator {

using namespace wire;

void EventMailbox::Reset() {
    queue_.clear();
    awaitingHandshake_ = false;
    interrupt_.Lower();
    // Zeroed so that a new program shows no event left over from the last one.
    memory_.Put(kEventMailbox, std::array<uint8_t, kEventMailboxSize>{});
}

bool EventMailbox::Post(uint32_t code, std::span<const uint32_t> words, uint32_t tick) {
    // A refused event is dropped, and the caller sees false.
    if (queue_.size() >= kQueueLimit) return false;
    Event event{code, {}};
    std::ranges::copy(words.first(std::min(words.size(), kPayloadWords)), event.payload.begin());
    queue_.push_back(event);
    if (!awaitingHandshake_) PostNext(tick);
    return true;
}

void EventMailbox::Service(uint32_t tick) {
    // A 1 here is the host taking the last event posted.
    if (memory_.Word(kEventHandshake) == 1) {
        memory_.SetWord(kEventHandshake, 0);
        awaitingHandshake_ = false;
        interrupt_.Lower();
        PostNext(tick);
    }
    interrupt_.Remind();
}

void EventMailbox::PostNext(uint32_t tick) {
    if (queue_.empty()) return;
    Event event = queue_.front();
    queue_.pop_front();
    ++posted_;
    memory_.SetWord(kEventCode, event.code);
    memory_.Put(kEventPayload, event.payload);
    // posted_ is not cleared by Reset, so the tail keeps counting across program starts.
    memory_.SetWord(kEventTail, static_cast<uint32_t>(posted_));
    // Cleared before the raise, so only the host's answer to this event can set it to 1.
    memory_.SetWord(kEventHandshake, 0);
    awaitingHandshake_ = true;
    trace_.Add(kTraceEventPosted, {event.code, 0, 0, 0}, tick);
    interrupt_.Raise();
}

}  // namespace korvo::emulator
