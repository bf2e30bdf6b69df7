/*
 * Turns the trigger line numbers users type into checked line indices for an open board.
 * TriggerLineCount asks the board how many lines it has, and ReadTriggerLine range-checks the text
 * against that count. ReadInputLine chains both with a capability query, so only an input line
 * comes back. Each failure is reported on standard error.
 */
#include "trigger_lines.h"

#include "exit_codes.h"

#include <korvo_base/numbers.h>

#include <cstdio>

namespace kvcapture {

std::optional<int> TriggerLineCount(KvHandle device) {
    int count = kvGetTriggerCount(device);
    // A negative count is the board's refusal; zero is a real count and passes.
    if (count < 0) {
        std::fprintf(stderr, "kvcapture: the board does not tell its trigger lines\n");
        return std::nullopt;
    }
    return count;
}

std::optional<int> ReadTriggerLine(const std::string &text, int count) {
    // With no lines the parse is skipped, so count - 1 never wraps to a huge uint64_t bound; with
    // 4 lines, 0 to 3 are accepted.
    auto line = count > 0 ? korvo::base::ParseNumber(text, 0, uint64_t(count - 1)) : std::nullopt;
    if (!line) {
        if (count > 0)
            std::fprintf(stderr, "kvcapture: bad trigger line '%s' (a number from 0 to %d)\n", text.c_str(), count - 1);
        else
            std::fprintf(stderr, "kvcapture: the board has no trigger lines\n");
        return std::nullopt;
    }
    return int(*line);
}

std::string CapabilityNames(uint32_t caps) {
    static const struct {
        uint32_t bit;
        const char *name;
    } kNames[] = {{KV_TRIGGER_CAP_INPUT, "input"},
                  {KV_TRIGGER_CAP_OUTPUT, "output"},
                  {KV_TRIGGER_CAP_RELAY, "relay"},
                  {KV_TRIGGER_CAP_STROBE, "strobe"}};
    std::string names;
    for (const auto &named : kNames)
        if (caps & named.bit) names += (names.empty() ? "" : ",") + std::string(named.name);
    return names.empty() ? "none" : names;
}

int ReadInputLine(KvHandle device, const std::string &text, int &line) {
    auto count = TriggerLineCount(device);
    if (!count) return kExitFailed;
    auto named = ReadTriggerLine(text, *count);
    if (!named) return kExitBadRequest;
    uint32_t caps = 0;
    if (kvGetTriggerCaps(device, *named, &caps) != 0) {
        std::fprintf(stderr, "kvcapture: the board does not tell what trigger line %d can do\n", *named);
        return kExitFailed;
    }
    // Only an input's changes reach the callback: waiting on another line would never end.
    if (!(caps & KV_TRIGGER_CAP_INPUT)) {
        std::fprintf(stderr, "kvcapture: trigger line %d is no input (%s): it has no edges to wait for\n", *named,
                     CapabilityNames(caps).c_str());
        return kExitBadRequest;
    }
    // `line` is written only once every check has passed.
    line = *named;
    return kExitDone;
}

}  // namespace kvcapture
