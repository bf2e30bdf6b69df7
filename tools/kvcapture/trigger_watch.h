// Edges on one trigger line as the board's trigger callback reports them: the callback
// installed while a TriggerWatch lives, and a queue that hands the edges from the board's
// service thread to the command's own thread, each with the time it arrived.
#pragma once

#include <korvo/korvo.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace kvcapture {

using TriggerClock = std::chrono::steady_clock;

struct TriggerEdge {
    int line = 0;
    uint32_t level = 0;             // after the edge: 1 rising, 0 falling
    TriggerClock::time_point time;  // when the callback saw it
};

enum class EdgeKind { Rising, Falling, Any };

// "rising", "falling" or "any"; nothing (and says why) for another word.
std::optional<EdgeKind> ParseEdgeKind(const std::string &text);
const char *EdgeKindName(EdgeKind kind);

// Edges in the order they came; Push runs on the service thread, Wait on another.
class EdgeQueue {
public:
    void Push(const TriggerEdge &edge);
    // The oldest edge not yet taken; nothing when none comes within `limit` (none: no limit).
    std::optional<TriggerEdge> Wait(std::optional<std::chrono::milliseconds> limit);

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<TriggerEdge> edges_;
};

class TriggerWatch {
public:
    // Runs `onEdge` on the board's service thread for every edge of `kind` on `line`. Says
    // on standard error when the board takes no trigger callback; then !IsWatching().
    TriggerWatch(KvHandle device, int line, EdgeKind kind, std::function<void(const TriggerEdge &)> onEdge);
    TriggerWatch(const TriggerWatch &) = delete;
    TriggerWatch &operator=(const TriggerWatch &) = delete;
    // Removes the callback; the board holds its trigger lock while a callback runs, so a
    // running one has ended when this returns.
    ~TriggerWatch();

    bool IsWatching() const { return watching_; }

private:
    static int32_t OnTrigger(void *context, const KvTriggerInfo *info);

    const KvHandle device_;
    const int line_;
    const EdgeKind kind_;
    const std::function<void(const TriggerEdge &)> onEdge_;
    bool watching_ = false;
};

}  // namespace kvcapture
