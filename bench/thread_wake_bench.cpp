// The floor under the capture path's cost per frame on this machine: the CPU time one thread
// spends to be woken once per millisecond by another process through an eventfd, as the
// service thread is for every frame at 1000 frames/s.
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr int kWakes = 5000;
constexpr long kPeriodNs = 1'000'000;

double CpuMicroseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto us = [](const timeval &t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

// Signals `event` every millisecond until killed.
[[noreturn]] void Tick(int event) {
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
    }
}

}  // namespace

int main() {
    int event = eventfd(0, 0);
    if (event < 0) return 1;
    pid_t ticker = fork();
    if (ticker < 0) return 1;
    if (ticker == 0) Tick(event);
    const double start = CpuMicroseconds();
    for (int i = 0; i < kWakes; ++i) {
        pollfd wait{event, POLLIN, 0};
        poll(&wait, 1, 1000);
        uint64_t count = 0;
        if (read(event, &count, sizeof count) != sizeof count) break;
    }
    const double perWake = (CpuMicroseconds() - start) / kWakes;
    kill(ticker, SIGKILL);
    waitpid(ticker, nullptr, 0);
    std::printf("one wake per millisecond, %d wakes: %.2f us of CPU per wake\n", kWakes, perWake);
    return 0;
}
