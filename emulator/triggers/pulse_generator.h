// Square waves on trigger inputs, as a signal generator wired to the board would make them.
// Each started line gets an edge every half period, from one thread of the generator's own
// that sleeps until the next edge is due, and while no line pulses. The thread starts with
// the first pulse and ends with the generator.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace korvo::emulator {

class PulseGenerator {
public:
    // Called for each edge of `line`. It runs with the generator's lock held, so that once
    // Stop(line) has returned no edge of that line runs or follows; it must not call back.
    using Edge = std::function<void(uint32_t line)>;

    explicit PulseGenerator(Edge edge) : edge_(std::move(edge)) {}
    PulseGenerator(const PulseGenerator &) = delete;
    PulseGenerator &operator=(const PulseGenerator &) = delete;
    ~PulseGenerator();

    // `rate`: rising edges a second, above 0. Replaces the line's wave; its first edge comes
    // half a period from now.
    void Start(uint32_t line, double rate);
    void Stop(uint32_t line);

private:
    using Clock = std::chrono::steady_clock;
    struct Wave {
        Clock::duration halfPeriod;
        Clock::time_point next;
    };

    void Run();

    Edge edge_;
    std::mutex mutex_;  // guards everything below; held while an edge runs
    std::condition_variable changed_;
    std::map<uint32_t, Wave> waves_;  // by line
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace korvo::emulator
