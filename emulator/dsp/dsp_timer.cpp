#include "dsp/dsp_timer.h"

#include "base/thread_name.h"

#include <chrono>

namespace korvo::emulator {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTick = std::chrono::milliseconds(1);

int64_t NowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

void DspTimer::Start() {
    startNanoseconds_ = NowNanoseconds();
    Update();
    ticker_.Add(*this);
}

void DspTimer::Stop() { ticker_.Remove(*this); }

uint32_t DspTimer::Milliseconds() const {
    return static_cast<uint32_t>((NowNanoseconds() - startNanoseconds_) / 1'000'000);
}

TimerTicker::TimerTicker() : thread_([this] { Run(); }) { NameThread(thread_, "timer"); }

TimerTicker::~TimerTicker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TimerTicker::Add(DspTimer &timer) {
    {
        std::lock_guard lock(mutex_);
        timers_.insert(&timer);
    }
    changed_.notify_all();
}

void TimerTicker::Remove(DspTimer &timer) {
    std::lock_guard lock(mutex_);
    timers_.erase(&timer);
}

void TimerTicker::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        changed_.wait(lock, [this] { return stopping_ || !timers_.empty(); });
        for (auto next = Clock::now(); !stopping_ && !timers_.empty();) {
            for (DspTimer *timer : timers_) timer->Update();
            // A late wake-up does not make the ticker race to catch up.
            next = std::max(next + kTick, Clock::now());
            // A plain sleep, not a timed wait on the condition: that costs a second system call
            // a tick (the lock it takes back counts as contended), and a stop waits one tick
            // at most anyway.
            lock.unlock();
            std::this_thread::sleep_until(next);
            lock.lock();
        }
    }
}

}  // namespace korvo::emulator
