// The floor under the capture path's cost per frame on this machine: the CPU time one thread
// spends to be woken once per millisecond by another process through an eventfd, as the
// service thread is for every frame at 1000 frames/s. First as plain as it gets: ordinary
// threads, the waking process asleep again at once (the woken thread may take its processor).
// Then as the capture path has it: the waking process stays on its processor for a while after
// each signal, as the emulated board does while it looks out for the host's answer, so that the
// woken thread must be woken on the other processor; once with ordinary threads, once with both
// at the library's service-thread priority (real-time, where this user may ask for it).
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int kWakes = 5000;
constexpr long kPeriodNs = 1'000'000;
// How long the waking process stays busy after each signal, when it does.
constexpr auto kBusyAfterSignal = std::chrono::microseconds(100);

double CpuMicroseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto us = [](const timeval &t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

// The library's request for its service thread: the middle of the real-time range.
bool RequestServiceThreadPriority() {
    sched_param parameters{(sched_get_priority_min(SCHED_FIFO) + sched_get_priority_max(SCHED_FIFO)) / 2};
    return sched_setscheduler(0, SCHED_FIFO, &parameters) == 0;
}

struct Setup {
    const char *name;
    bool wakerStaysBusy;
    bool realTime;
};

// Signals `event` every millisecond until killed, staying busy after each signal if asked.
[[noreturn]] void Tick(int event, const Setup &setup) {
    if (setup.realTime) RequestServiceThreadPriority();
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        next.tv_nsec += kPeriodNs;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        const uint64_t one = 1;
        if (write(event, &one, sizeof one) != sizeof one) _exit(1);
        const auto busyUntil = std::chrono::steady_clock::now() + kBusyAfterSignal;
        while (setup.wakerStaysBusy && std::chrono::steady_clock::now() < busyUntil) {}
    }
}

// CPU microseconds per wake of this process's thread; negative when it cannot be measured.
double Measure(const Setup &setup) {
    int event = eventfd(0, EFD_CLOEXEC);
    if (event < 0) return -1;
    pid_t ticker = fork();
    if (ticker < 0) return -1;
    if (ticker == 0) Tick(event, setup);
    sched_param ordinary{0};
    if (setup.realTime && !RequestServiceThreadPriority()) {
        kill(ticker, SIGKILL);
        waitpid(ticker, nullptr, 0);
        close(event);
        return -1;
    }
    const double start = CpuMicroseconds();
    for (int i = 0; i < kWakes; ++i) {
        pollfd wait{event, POLLIN, 0};
        poll(&wait, 1, 1000);
        uint64_t count = 0;
        if (read(event, &count, sizeof count) != sizeof count) break;
    }
    const double perWake = (CpuMicroseconds() - start) / kWakes;
    sched_setscheduler(0, SCHED_OTHER, &ordinary);
    kill(ticker, SIGKILL);
    waitpid(ticker, nullptr, 0);
    close(event);
    return perWake;
}

}  // namespace

int main() {
    // The first line is the floor capture_bench reads; keep its form.
    const Setup setups[] = {
        {"one wake per millisecond", false, false},
        {"  the waking process busy for 100 us after each signal", true, false},
        {"  the same, both at the service thread's real-time priority", true, true},
    };
    for (const Setup &setup : setups) {
        const double perWake = Measure(setup);
        if (perWake < 0)
            std::printf("%s: not measured (no real-time priority for this user)\n", setup.name);
        else
            std::printf("%s, %d wakes: %.2f us of CPU per wake\n", setup.name, kWakes, perWake);
    }
    return 0;
}
