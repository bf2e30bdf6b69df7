// Sleeps on the register doorbell of one board and reacts when the host rings it.
#pragma once

#include "bus/register_file.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace korvo::emulator {

class DoorbellWatcher {
public:
    // `onRing` runs on the watcher's thread after each change of the doorbell.
    DoorbellWatcher(RegisterFile &registers, std::function<void()> onRing);
    DoorbellWatcher(const DoorbellWatcher &) = delete;
    DoorbellWatcher &operator=(const DoorbellWatcher &) = delete;
    ~DoorbellWatcher();

    // The host is about to ring (the board has just raised an interrupt): look out for it
    // for a while instead of sleeping, so that the answer does not wait for a wake-up.
    void ExpectRing();

private:
    void Run();
    // Each answers whether the sequence moved away from `seen`.
    bool SpinForRing(uint32_t seen, std::chrono::microseconds duration) const;
    bool SleepForRing(uint32_t seen);

    RegisterFile &registers_;
    std::function<void()> onRing_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> expecting_{false};
    std::thread thread_;
};

}  // namespace korvo::emulator
