// The system calls and context switches of a running process over a while, counted from
// outside with the two tools a developer reaches for: perf, which counts the system-call
// tracepoint (raw_syscalls:sys_enter) and the context-switch event in the kernel without
// stopping anything, and strace -c -f, which stops every thread at every call and so slows
// down what it counts (a loop that looks for an answer may give up and sleep under it). Each
// needs its tool installed and the permission to trace the process; nothing when it cannot.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace korvo::bench {

struct PerfCounts {
    uint64_t systemCalls;
    uint64_t contextSwitches;
};

// Each returns once `seconds` have passed.
std::optional<PerfCounts> PerfCountOver(pid_t process, double seconds);
std::optional<uint64_t> StraceCallsOver(pid_t process, double seconds);

}  // namespace korvo::bench
