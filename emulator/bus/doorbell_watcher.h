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
    // `onRing` runs on the watcher's thread after each ring of the doorbell; `onExpect` after
    // each ExpectRing, once the watcher is awake and about to look out for the host. The
    // thread is named "doorbell `board`".
    DoorbellWatcher(unsigned board, RegisterFile &registers, std::function<void()> onRing,
                    std::function<void()> onExpect);
    DoorbellWatcher(const DoorbellWatcher &) = delete;
    DoorbellWatcher &operator=(const DoorbellWatcher &) = delete;
    ~DoorbellWatcher();

    // The host is about to ring (the board is raising an interrupt): wake up if asleep, run
    // `onExpect` and look out for the ring for a while instead of sleeping, so that neither
    // the ring nor the answer waits for a wake-up.
    void ExpectRing();

private:
    void Run();
    // Each answers whether the sequence moved away from `seen`: a ring, or a wake of the
    // board's own. The look makes no system call.
    bool LookForChange(uint32_t seen, std::chrono::microseconds duration) const;
    bool SleepForChange(uint32_t seen);
    // Moves the sequence so that a sleeping watcher wakes, or one about to sleep does not.
    void Wake();

    RegisterFile &registers_;
    std::function<void()> onRing_;
    std::function<void()> onExpect_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> expecting_{false};
    std::thread thread_;
};

}  // namespace korvo::emulator
