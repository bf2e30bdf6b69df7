/*
 * Hands trigger edges from the board's service thread to a waiting command thread. TriggerWatch
 * installs a static callback with itself as context and timestamps each report. It keeps the
 * events of its line and edge kind and passes them to onEdge, which in the trigger command pushes
 * them into an EdgeQueue. Wait then hands them out oldest first under the queue's mutex.
 */
#include "trigger_watch.h"

#include <cstdio>

namespace kvcapture {
namespace {

struct NamedEdgeKind {
    EdgeKind kind;
    const char *name;
};
constexpr NamedEdgeKind kEdgeKinds[] = {
    {EdgeKind::Rising, "rising"}, {EdgeKind::Falling, "falling"}, {EdgeKind::Any, "any"}};

}  // namespace

std::optional<EdgeKind> ParseEdgeKind(const std::string &text) {
    for (const NamedEdgeKind &named : kEdgeKinds)
        if (text == named.name) return named.kind;
    std::fprintf(stderr, "kvcapture: --edge is rising, falling or any, not '%s'\n", text.c_str());
    return std::nullopt;
}

const char *EdgeKindName(EdgeKind kind) {
    for (const NamedEdgeKind &named : kEdgeKinds)
        if (named.kind == kind) return named.name;
    return "";  // every kind is in the table
}

void EdgeQueue::Push(const TriggerEdge &edge) {
    std::lock_guard lock(mutex_);
    edges_.push_back(edge);
    arrived_.notify_one();
}

std::optional<TriggerEdge> EdgeQueue::Wait(std::optional<std::chrono::milliseconds> limit) {
    std::unique_lock lock(mutex_);
    // With no limit the wait blocks until an edge arrives, so only a timed wait returns nothing.
    auto any = [&] { return !edges_.empty(); };
    if (!limit)
        arrived_.wait(lock, any);
    else if (!arrived_.wait_for(lock, *limit, any))
        return std::nullopt;
    TriggerEdge edge = edges_.front();
    edges_.pop_front();
    return edge;
}

TriggerWatch::TriggerWatch(KvHandle device, int line, EdgeKind kind, std::function<void(const TriggerEdge &)> onEdge)
    : device_(device), line_(line), kind_(kind), onEdge_(std::move(onEdge)) {
    // The callback gets `this` as its context, which is why a watch cannot be copied.
    watching_ = kvSetTriggerCallback(device_, OnTrigger, this) == 0;
    if (!watching_) std::fprintf(stderr, "kvcapture: the board takes no trigger callback\n");
}

TriggerWatch::~TriggerWatch() {
    if (watching_) kvSetTriggerCallback(device_, nullptr, nullptr);
}

int32_t TriggerWatch::OnTrigger(void *context, const KvTriggerInfo *info) {
    const TriggerClock::time_point arrived = TriggerClock::now();  // first, so the time is the edge's
    auto *self = static_cast<TriggerWatch *>(context);
    for (uint32_t i = 0; i < info->count; ++i) {
        const KvTriggerEvent &event = info->events[i];
        // Every event in one report shares the arrival time; a Rising watch keeps any level but 0,
        // and a Falling watch keeps level 0 only.
        if (int(event.line) != self->line_) continue;
        const bool rising = event.level != 0;
        if (self->kind_ == EdgeKind::Any || (self->kind_ == EdgeKind::Rising) == rising)
            self->onEdge_({self->line_, event.level, arrived});
    }
    return 0;
}

}  // namespace kvcapture
