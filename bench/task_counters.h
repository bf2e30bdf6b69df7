// What the kernel counts for each thread of a running process, read from /proc/PID/task/*:
// the time spent on a processor (schedstat, in nanoseconds) and the context switches,
// voluntary (the thread slept) and involuntary (it was put aside), from status; and which
// threads run at a real-time priority (stat). The same
// switches `perf stat -e context-switches` counts, read without perf, to the nanosecond and
// to the switch; the difference of two readings is what happened between them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace korvo::bench {

struct ThreadCounters {
    uint64_t cpuNanoseconds = 0;
    uint64_t contextSwitches = 0;  // voluntary and involuntary
};

struct TaskCounters {
    std::map<std::string, ThreadCounters> byName;  // threads of one name added up
    ThreadCounters total;
    unsigned realTimeThreads = 0;  // scheduled SCHED_FIFO or SCHED_RR when read (stat's policy)
};

// Nothing when the process has gone.
std::optional<TaskCounters> ReadTaskCounters(pid_t process);

// What happened between two readings, by thread name; a name that came meanwhile counts from 0.
TaskCounters operator-(const TaskCounters &later, const TaskCounters &earlier);

}  // namespace korvo::bench
