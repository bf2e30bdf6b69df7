#include "syscall_count.h"

#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace korvo::bench {
namespace {

// What `command` printed on its standard output; nothing when it did not exit 0.
std::optional<std::string> Output(const std::string &command) {
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string output;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    if (pclose(pipe) != 0) return std::nullopt;
    return output;
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

}  // namespace

std::optional<PerfCounts> PerfCountOver(pid_t process, double seconds) {
    // -x, prints "count,unit,event,..." per event on standard error; "<not supported>" and
    // "<not counted>" are no counts.
    std::optional<std::string> output =
        Output("perf stat -x, -e raw_syscalls:sys_enter,context-switches -p " + std::to_string(process) + " -- sleep " +
               Seconds(seconds) + " 2>&1 >/dev/null");
    if (!output) return std::nullopt;
    std::optional<uint64_t> calls, switches;
    std::istringstream lines(*output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream columns(line);
        for (std::string field; std::getline(columns, field, ',');) fields.push_back(field);
        if (fields.size() < 3 || fields[0].empty() || !std::isdigit(static_cast<unsigned char>(fields[0][0]))) continue;
        if (fields[2] == "raw_syscalls:sys_enter") calls = std::stoull(fields[0]);
        if (fields[2] == "context-switches") switches = std::stoull(fields[0]);
    }
    if (!calls || !switches) return std::nullopt;
    return PerfCounts{*calls, *switches};
}

std::optional<uint64_t> StraceCallsOver(pid_t process, double seconds) {
    // Interrupted, strace lets the process go and prints its table: the last row is the total,
    // its fourth column the calls.
    std::optional<std::string> output =
        Output("timeout -s INT " + Seconds(seconds) + " strace -f -c -o /dev/stdout -p " + std::to_string(process) +
               " 2>/dev/null; true");
    if (!output) return std::nullopt;
    std::istringstream lines(*output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) words.push_back(word);
        if (words.size() >= 5 && words.back() == "total") return std::stoull(words[3]);
    }
    return std::nullopt;
}

}  // namespace korvo::bench
