#include "triggers/pulse_generator.h"

#include <algorithm>

namespace korvo::emulator {

PulseGenerator::~PulseGenerator() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PulseGenerator::Start(uint32_t line, double rate) {
    auto halfPeriod = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(0.5 / rate));
    halfPeriod = std::max(halfPeriod, Clock::duration{1});
    {
        std::lock_guard lock(mutex_);
        waves_[line] = {halfPeriod, Clock::now() + halfPeriod};
        if (!thread_.joinable()) thread_ = std::thread(&PulseGenerator::Run, this);
    }
    changed_.notify_all();
}

void PulseGenerator::Stop(uint32_t line) {
    std::lock_guard lock(mutex_);
    waves_.erase(line);
}

void PulseGenerator::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        Clock::time_point now = Clock::now();
        for (auto &[line, wave] : waves_) {
            if (wave.next > now) continue;
            edge_(line);
            // A wave that fell behind (the host took its events slowly) goes on from now
            // rather than making up the edges it missed in a burst.
            wave.next += wave.halfPeriod;
            if (wave.next <= now) wave.next = now + wave.halfPeriod;
        }
        if (waves_.empty()) {
            changed_.wait(lock);
            continue;
        }
        // A copy: the wait reads its deadline again after waking, when Stop may have erased
        // the wave it came from.
        const Clock::time_point due =
            std::ranges::min_element(waves_, {}, [](const auto &entry) { return entry.second.next; })->second.next;
        changed_.wait_until(lock, due);
    }
}

}  // namespace korvo::emulator
