/*
 * Models a timed serial line between the host and a peer. Each byte the host sends is queued with
 * the time its last bit would arrive at the current settings. Advance, run under the mutex by
 * every call, hands due bytes to the peer and queues its answer the same way. Receive waits on the
 * condition variable for answer bytes. outFree_ and inFree_ mark when each direction is next idle,
 * so characters never overlap.
 */
#include "devices/serial/serial_line.h"

#include <algorithm>

namespace korvo::emulator {

namespace {

constexpr uint32_t kLeastBaud = 50;
constexpr uint32_t kMostBaud = 921600;

}  // namespace

void SerialLine::Reset() {
    std::lock_guard lock(mutex_);
    settings_ = {};
    outgoing_.clear();
    incoming_.clear();
    // Zeroed idle times lie in the past, so the next byte starts at once.
    outFree_ = inFree_ = {};
    changed_.notify_all();
}

bool SerialLine::Setup(const SerialSettings &settings) {
    if (settings.baud < kLeastBaud || settings.baud > kMostBaud || settings.dataBits < 5 || settings.dataBits > 8 ||
        settings.stopBits < 1 || settings.stopBits > 2 || settings.parity > 2)
        return false;
    std::lock_guard lock(mutex_);
    Advance(Clock::now());  // bytes already under way keep the pace they left at
    settings_ = settings;
    return true;
}

SerialSettings SerialLine::Settings() {
    std::lock_guard lock(mutex_);
    return settings_;
}

// A start bit, the data bits, a parity bit when there is one, and the stop bits.
SerialLine::Clock::duration SerialLine::CharacterTime() const {
    // At 9600 baud with 8 data bits, no parity and one stop bit, 10 bits take 10 × 10^9 / 9600 ≈
    // 1,041,666 ns.
    uint32_t bits = 1 + settings_.dataBits + (settings_.parity != 0 ? 1 : 0) + settings_.stopBits;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(1'000'000'000ll * bits) /
                                                       settings_.baud);
}

size_t SerialLine::Send(std::span<const uint8_t> bytes, Clock::duration timeLeft) {
    std::lock_guard lock(mutex_);
    Clock::time_point now = Clock::now();
    Clock::time_point deadline = now + timeLeft;
    Advance(now);
    Clock::time_point start = std::max(now, outFree_);
    Clock::duration character = CharacterTime();
    // Only characters that finish before the deadline are taken: 10 ms left at 1.04 ms each takes
    // 9. The rest are left for the caller to send again.
    size_t room = deadline > start ? static_cast<size_t>((deadline - start) / character) : 0;
    size_t accepted = std::min(bytes.size(), room);
    for (size_t i = 0; i < accepted; ++i)
        outgoing_.push_back({start + character * static_cast<int64_t>(i + 1), bytes[i]});
    if (accepted > 0) outFree_ = outgoing_.back().arrives;
    changed_.notify_all();
    return accepted;
}

void SerialLine::Advance(Clock::time_point now) {
    Clock::duration character = CharacterTime();
    while (!outgoing_.empty() && outgoing_.front().arrives <= now) {
        Timed arrived = outgoing_.front();
        outgoing_.pop_front();
        if (!peer_) continue;  // nobody listens: the byte is gone
        std::string answer = peer_->Take(arrived.byte);
        // The peer's answer starts once the byte that prompted it has arrived and any earlier
        // answer has finished.
        Clock::time_point start = std::max(arrived.arrives, inFree_);
        for (size_t i = 0; i < answer.size(); ++i)
            incoming_.push_back({start + character * static_cast<int64_t>(i + 1), static_cast<uint8_t>(answer[i])});
        if (!answer.empty()) inFree_ = incoming_.back().arrives;
    }
}

void SerialLine::CatchUp() {
    std::lock_guard lock(mutex_);
    Advance(Clock::now());
}

std::vector<uint8_t> SerialLine::Receive(size_t wanted, Clock::duration wait) {
    // Also bounds how far the wake-up index below can reach.
    wanted = std::min(wanted, kMostReceived);
    std::unique_lock lock(mutex_);
    Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        Clock::time_point now = Clock::now();
        Advance(now);
        auto arrived = static_cast<size_t>(
            std::ranges::count_if(incoming_, [&](const Timed &timed) { return timed.arrives <= now; }));
        // With nothing left to send and every answer byte arrived, no more can come, so what is
        // there is returned without waiting out the time.
        bool settled = outgoing_.empty() && arrived == incoming_.size();
        if (arrived >= wanted || (settled && arrived > 0) || now >= deadline) break;
        // Sleep until the next byte that can change the answer: one to the far end (it may
        // answer), or the host's byte that completes what is wanted or what is under way.
        Clock::time_point wake = deadline;
        if (!outgoing_.empty()) wake = std::min(wake, outgoing_.front().arrives);
        // The byte at min(wanted, size) - 1 is the one that completes the request, or the last one
        // queued.
        if (!incoming_.empty()) wake = std::min(wake, incoming_[std::min(wanted, incoming_.size()) - 1].arrives);
        changed_.wait_until(lock, wake);
    }
    Clock::time_point now = Clock::now();
    std::vector<uint8_t> taken;
    // Only bytes already due are taken, up to wanted; later ones stay queued for the next call.
    while (taken.size() < wanted && !incoming_.empty() && incoming_.front().arrives <= now) {
        taken.push_back(incoming_.front().byte);
        incoming_.pop_front();
    }
    return taken;
}

}  // namespace korvo::emulator
