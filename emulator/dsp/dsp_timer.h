// The DSP's timer 2 counter: milliseconds since the program started. The host reads it
// straight from its register window, so the register itself must stay current: one
// ticker thread writes every started timer once a millisecond, and sleeps while none is.
#pragma once

#include "bus/register_file.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>

namespace korvo::emulator {

class TimerTicker;

class DspTimer {
public:
    DspTimer(RegisterFile &registers, TimerTicker &ticker) : registers_(registers), ticker_(ticker) {}
    DspTimer(const DspTimer &) = delete;
    DspTimer &operator=(const DspTimer &) = delete;
    ~DspTimer() { Stop(); }

    // Counts from 0.
    void Start();
    // The register keeps its last value.
    void Stop();

    uint32_t Milliseconds() const;
    void Update() { registers_.Write(wire::reg::kTimer2Counter, Milliseconds()); }

private:
    RegisterFile &registers_;
    TimerTicker &ticker_;
    std::atomic<int64_t> startNanoseconds_{0};
};

class TimerTicker {
public:
    TimerTicker();
    TimerTicker(const TimerTicker &) = delete;
    TimerTicker &operator=(const TimerTicker &) = delete;
    ~TimerTicker();

    void Add(DspTimer &timer);
    // No Update of `timer` runs once this returns.
    void Remove(DspTimer &timer);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<DspTimer *> timers_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace korvo::emulator
