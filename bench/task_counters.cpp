#include "task_counters.h"

#include <dirent.h>

#include <fstream>
#include <sstream>

namespace korvo::bench {
namespace {

std::optional<ThreadCounters> ReadThread(const std::string &task) {
    ThreadCounters counters;
    std::ifstream schedstat(task + "/schedstat");
    if (!(schedstat >> counters.cpuNanoseconds)) return std::nullopt;
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);) {
        std::istringstream fields(line);
        std::string key;
        uint64_t value = 0;
        if (fields >> key >> value && (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:"))
            counters.contextSwitches += value;
    }
    return counters;
}

// The scheduling policy is stat's 41st field; the second, the name, may hold spaces and
// parentheses, so the fields are counted from its closing parenthesis.
bool RealTime(const std::string &task) {
    std::string stat;
    std::getline(std::ifstream(task + "/stat"), stat);
    size_t end = stat.rfind(')');
    if (end == std::string::npos) return false;
    std::istringstream fields(stat.substr(end + 1));
    std::string field;
    for (int index = 3; index <= 41 && fields >> field; ++index)
        if (index == 41) return field == "1" || field == "2";  // SCHED_FIFO, SCHED_RR
    return false;
}

ThreadCounters &operator+=(ThreadCounters &sum, const ThreadCounters &more) {
    sum.cpuNanoseconds += more.cpuNanoseconds;
    sum.contextSwitches += more.contextSwitches;
    return sum;
}

}  // namespace

std::optional<TaskCounters> ReadTaskCounters(pid_t process) {
    const std::string tasks = "/proc/" + std::to_string(process) + "/task";
    DIR *directory = opendir(tasks.c_str());
    if (!directory) return std::nullopt;
    TaskCounters counters;
    while (dirent *entry = readdir(directory)) {
        if (entry->d_name[0] == '.') continue;
        const std::string task = tasks + "/" + entry->d_name;
        std::optional<ThreadCounters> thread = ReadThread(task);
        std::string name;
        if (!thread || !std::getline(std::ifstream(task + "/comm"), name)) continue;  // it ended meanwhile
        counters.byName[name] += *thread;
        counters.total += *thread;
        if (RealTime(task)) ++counters.realTimeThreads;
    }
    closedir(directory);
    return counters;
}

TaskCounters operator-(const TaskCounters &later, const TaskCounters &earlier) {
    // Threads of one name that ended meanwhile take their counts along: what is left can be
    // less than before, and the name then counts nothing rather than a wrapped number.
    auto minus = [](uint64_t a, uint64_t b) { return a > b ? a - b : 0; };
    TaskCounters difference;
    for (const auto &[name, thread] : later.byName) {
        auto before = earlier.byName.find(name);
        ThreadCounters &change = difference.byName[name];
        change = thread;
        if (before != earlier.byName.end()) {
            change.cpuNanoseconds = minus(thread.cpuNanoseconds, before->second.cpuNanoseconds);
            change.contextSwitches = minus(thread.contextSwitches, before->second.contextSwitches);
        }
        difference.total += change;
    }
    difference.realTimeThreads = later.realTimeThreads;
    return difference;
}

}  // namespace korvo::bench
