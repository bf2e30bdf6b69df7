// The board's serial port as its DSP program drives it: a line paced at the baud rate the
// host set, with whatever sits at the other end (a Camera Link camera behind a Birch; nothing
// elsewhere). Bytes the host sends leave one after another, each taking its character time
// (start bit, data bits, parity bit, stop bits); the far end takes each byte when it has
// arrived, and its answers come back the same way. Nothing is busy-waited: the line works out
// from the clock when each byte arrives, and a receive sleeps until the byte it waits for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace korvo::emulator {

// The other end of the line. Called with each byte as it arrives; answers the bytes it sends
// back from then on (often none).
class SerialPeer {
public:
    virtual ~SerialPeer() = default;
    virtual std::string Take(uint8_t byte) = 0;
};

struct SerialSettings {
    uint32_t baud = 9600;
    uint32_t dataBits = 8;
    uint32_t stopBits = 1;
    uint32_t parity = 0;  // 0 none, 1 odd, 2 even
    bool operator==(const SerialSettings &) const = default;
};

class SerialLine {
public:
    using Clock = std::chrono::steady_clock;
    // At most this many bytes in one receive: what fits in the reply after its count word.
    static constexpr size_t kMostReceived = 252;

    // `peer` may be null (nothing answers) and must outlive the line.
    explicit SerialLine(SerialPeer *peer) : peer_(peer) {}

    // A new program: the default settings, nothing on the line.
    void Reset();
    // False, changing nothing, for settings no UART has.
    bool Setup(const SerialSettings &settings);
    SerialSettings Settings();

    // Takes as many of `bytes` as the line can move in `timeLeft` from now, after what it is
    // still moving; answers how many.
    size_t Send(std::span<const uint8_t> bytes, Clock::duration timeLeft);
    // Waits up to `wait` until `wanted` bytes (at most kMostReceived) have arrived, or until
    // everything under way has arrived and something has; answers what arrived.
    std::vector<uint8_t> Receive(size_t wanted, Clock::duration wait);
    // Hands the far end every byte that has reached it by now, so that what it shows is
    // current.
    void CatchUp();

private:
    struct Timed {
        Clock::time_point arrives;
        uint8_t byte;
    };
    Clock::duration CharacterTime() const;
    // Delivers bytes to the far end and schedules its answers, up to `now`.
    void Advance(Clock::time_point now);

    SerialPeer *const peer_;
    std::mutex mutex_;
    std::condition_variable changed_;  // a reset empties the line under a sleeping receive
    SerialSettings settings_;
    Clock::time_point outFree_{};  // when the host's direction has sent its last byte
    Clock::time_point inFree_{};   // when the far end's direction has sent its last byte
    std::deque<Timed> outgoing_;   // on their way to the far end
    std::deque<Timed> incoming_;   // on their way to the host, or arrived and waiting
};

}  // namespace korvo::emulator
