// kvcapture trigger list|get|set|wait: a board's trigger lines and relays, read, set and
// watched from the command line.
#include "boards.h"
#include "commands.h"
#include "trigger_lines.h"
#include "trigger_watch.h"

#include <korvo_base/numbers.h>

#include <array>
#include <cstdio>

namespace kvcapture {
namespace {

// Upper bounds that ReadNumber applies to --edges and --timeout of trigger wait.
constexpr long long kMostEdges = 1000000000, kLongestTimeoutMs = 86400000;  // a day

// Prints the accepted shapes and gives the bad-request exit code for any action or word count that
// Trigger does not accept.
int BadShape() {
    std::fprintf(stderr,
                 "kvcapture: trigger takes list, get LINE, set LINE low|high|release [X1 X2 X3 X4] or wait LINE\n");
    return kExitBadRequest;
}

// A whole decimal number with an optional minus sign, as the extra arguments of a set are.
std::optional<int> ParseWholeNumber(const std::string &text) {
    const bool negative = text.starts_with('-');
    // The bound differs by sign so that every int can be reached: "-2147483648" parses 2147483648
    // and is negated in 64 bits before narrowing, while "2147483648" is refused.
    const uint64_t most = negative ? 0x80000000ull : 0x7FFFFFFFull;
    auto magnitude = korvo::base::ParseNumber(negative ? std::string_view(text).substr(1) : text, 0, most);
    if (!magnitude) return std::nullopt;
    return int(negative ? -int64_t(*magnitude) : int64_t(*magnitude));
}

// What `set` asks, read before the board is opened.
struct SetRequest {
    // ReadSetRequest always replaces this, and it fails on any state word but the three.
    int state = KV_TRIGGER_LOW;
    // Set once any X is given; it selects kvSetTriggerStateEx over kvSetTriggerState.
    bool extended = false;
    // kvSetTriggerState's own values for the ones not given: no pulse.
    std::array<int, 4> extra = {-1, -1, -1, 0};
};

// Expects 3 to 7 words, as Trigger checks: words[2] is the state and words[3] onward fill extra in
// order, so "set 2 high 40" gives {40, -1, -1, 0}.
std::optional<SetRequest> ReadSetRequest(const std::vector<std::string> &words) {
    SetRequest request;
    const std::string &state = words[2];
    if (state == "low")
        request.state = KV_TRIGGER_LOW;
    else if (state == "high")
        request.state = KV_TRIGGER_HIGH;
    else if (state == "release")
        request.state = KV_TRIGGER_RELEASE;
    else {
        std::fprintf(stderr, "kvcapture: bad trigger state '%s' (low, high or release)\n", state.c_str());
        return std::nullopt;
    }
    for (size_t i = 3; i < words.size(); ++i) {
        auto number = ParseWholeNumber(words[i]);
        if (!number) {
            // i - 2 numbers the extras from 1, so words[3] is X1.
            std::fprintf(stderr, "kvcapture: bad X%zu '%s' (a whole number, e.g. -1 or 40)\n", i - 2, words[i].c_str());
            return std::nullopt;
        }
        request.extra[i - 3] = *number;
        request.extended = true;
    }
    return request;
}

// Prints each line's capabilities and level, and stops at the first line the board will not answer
// for, after the earlier lines are already printed; a board with no lines prints nothing and
// succeeds.
int ListLines(KvHandle device) {
    auto count = TriggerLineCount(device);
    if (!count) return kExitFailed;
    for (int line = 0; line < *count; ++line) {
        uint32_t caps = 0, level = 0;
        if (kvGetTriggerCaps(device, line, &caps) != 0 || kvGetTriggerState(device, line, &level) != 0) {
            std::fprintf(stderr, "kvcapture: the board does not answer for trigger line %d\n", line);
            return kExitFailed;
        }
        std::printf("%d caps=%s level=%u\n", line, CapabilityNames(caps).c_str(), level);
    }
    return kExitDone;
}

int GetLine(KvHandle device, const std::string &text) {
    auto count = TriggerLineCount(device);
    if (!count) return kExitFailed;
    // ReadTriggerLine rejects numbers outside the board's count before the board is asked.
    auto line = ReadTriggerLine(text, *count);
    if (!line) return kExitBadRequest;
    uint32_t level = 0;
    if (kvGetTriggerState(device, *line, &level) != 0) {
        std::fprintf(stderr, "kvcapture: the board does not answer for trigger line %d\n", *line);
        return kExitFailed;
    }
    std::printf("%u\n", level);
    return kExitDone;
}

int SetLine(KvHandle device, const std::string &text, const SetRequest &request) {
    auto count = TriggerLineCount(device);
    if (!count) return kExitFailed;
    auto line = ReadTriggerLine(text, *count);
    if (!line) return kExitBadRequest;
    const auto &x = request.extra;
    int result = request.extended ? kvSetTriggerStateEx(device, *line, request.state, x[0], x[1], x[2], x[3])
                                  : kvSetTriggerState(device, *line, request.state);
    if (result != 0) {
        std::fprintf(stderr, "kvcapture: the board refuses that setting of trigger line %d%s\n", *line,
                     x[3] != 0 ? " (boards may take no X4 but 0)" : "");
        return kExitFailed;
    }
    return kExitDone;
}

// The timeout applies to each edge in turn, not to the whole wait; without one, each wait has no
// limit.
int WaitOnLine(KvHandle device, const std::string &text, long long edges,
               std::optional<std::chrono::milliseconds> timeout) {
    int line = 0;
    // Checks that the line exists and is an input before any callback is installed.
    if (int refused = ReadInputLine(device, text, line); refused != kExitDone) return refused;
    // Taken before the watch starts, so the printed times count seconds from here and cannot be
    // negative.
    const TriggerClock::time_point began = TriggerClock::now();
    EdgeQueue queue;
    // The queue is declared first so that it outlives the watch: the watch's destructor removes
    // the callback before the queue it pushes into is destroyed.
    TriggerWatch watch(device, line, EdgeKind::Any, [&queue](const TriggerEdge &edge) { queue.Push(edge); });
    if (!watch.IsWatching()) return kExitFailed;
    // Edges before this line are seen too: it tells a user (or a script) that the watch is on.
    std::fprintf(stderr, "kvcapture: waiting on trigger line %d for %lld edge%s\n", line, edges, edges == 1 ? "" : "s");
    for (long long seen = 0; seen < edges; ++seen) {
        // Only a timed wait can come back empty, so timeout holds a value when it is read below.
        auto edge = queue.Wait(timeout);
        if (!edge) {
            std::fprintf(stderr, "kvcapture: no edge on trigger line %d within %lld ms\n", line,
                         static_cast<long long>(timeout->count()));
            return kExitFailed;
        }
        // Seconds since `began`, printed to the microsecond: 1.5 s shows as 1.500000.
        const std::chrono::duration<double> since = edge->time - began;
        std::printf("line=%d level=%u time=%.6f\n", edge->line, edge->level, since.count());
        std::fflush(stdout);  // one line as each edge comes, also into a pipe
    }
    return kExitDone;
}

}  // namespace

// Checks the words and every option, and parses a set's state and extras, before opening the
// board, so a malformed request never touches the device.
int Trigger(const Arguments &arguments) {
    auto options =
        Options::Parse(arguments, {{"--model", true}, {"--index", true}, {"--edges", true}, {"--timeout", true}});
    if (!options) return kExitBadRequest;
    const std::vector<std::string> &words = options->Words();
    // No words gives an empty action, which matches no shape.
    const std::string action = words.empty() ? "" : words[0];
    const bool shaped = (action == "list" && words.size() == 1) || (action == "get" && words.size() == 2) ||
                        (action == "set" && words.size() >= 3 && words.size() <= 7) ||
                        (action == "wait" && words.size() == 2);
    if (!shaped) return BadShape();
    if (action != "wait" && (options->Has("--edges") || options->Has("--timeout"))) {
        std::fprintf(stderr, "kvcapture: --edges and --timeout go with trigger wait\n");
        return kExitBadRequest;
    }
    // timeoutMs is used only when --timeout is present, so its 0 never reaches a wait.
    long long edges = 1, timeoutMs = 0;
    if (!options->ReadNumber("--edges", 1, kMostEdges, edges) ||
        !options->ReadNumber("--timeout", 1, kLongestTimeoutMs, timeoutMs))
        return kExitBadRequest;
    std::optional<SetRequest> setRequest;
    if (action == "set" && !(setRequest = ReadSetRequest(words))) return kExitBadRequest;
    auto board = ReadBoardChoice(*options);
    if (!board) return kExitBadRequest;

    OpenBoard device(*board);
    if (!device.IsOpen()) return kExitFailed;
    if (action == "list") return ListLines(device.Handle());
    if (action == "get") return GetLine(device.Handle(), words[1]);
    if (action == "set") return SetLine(device.Handle(), words[1], *setRequest);
    std::optional<std::chrono::milliseconds> timeout;
    if (options->Has("--timeout")) timeout = std::chrono::milliseconds(timeoutMs);
    return WaitOnLine(device.Handle(), words[1], edges, timeout);
}

}  // namespace kvcapture
