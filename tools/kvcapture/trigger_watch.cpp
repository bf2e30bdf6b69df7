#include "trigger_watch.h"

#include <cstdio>

namespace kvcapture {

std::optional<EdgeKind> ParseEdgeKind(const std::string &text) {
    for (EdgeKind kind : {EdgeKind::Rising, EdgeKind::Falling, EdgeKind::Any})
        if (text == EdgeKindName(kind)) return kind;
    std::fprintf(stderr, "kvcapture: --edge is rising, falling or any, not '%s'\n", text.c_str());
    return std::nullopt;
}

const char *EdgeKindName(EdgeKind kind) {
    switch (kind) {
    case EdgeKind::Rising:
        return "rising";
    case EdgeKind::Falling:
        return "falling";
    case EdgeKind::Any:
        return "any";
    }
    return "any";
}

void EdgeQueue::Push(const TriggerEdge &edge) {
    std::lock_guard lock(mutex_);
    edges_.push_back(edge);
    arrived_.notify_one();
}

std::optional<TriggerEdge> EdgeQueue::Wait(std::optional<std::chrono::milliseconds> limit) {
    std::unique_lock lock(mutex_);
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
    watching_ = kvSetTriggerCallback(device_, OnTrigger, this) == 0;
    if (!watching_) std::fprintf(stderr, "kvcapture: the board takes no trigger callback\n");
}

TriggerWatch::~TriggerWatch() {
    if (watching_) kvSetTriggerCallback(device_, nullptr, nullptr);
}

int32_t TriggerWatch::OnTrigger(void *context, const KvTriggerInfo *info) {
    const TriggerClock::time_point arrived = TriggerClock::now();  // before any work, for the edge's time
    auto *self = static_cast<TriggerWatch *>(context);
    for (uint32_t i = 0; i < info->count; ++i) {
        const KvTriggerEvent &event = info->events[i];
        if (int(event.line) != self->line_) continue;
        const bool wanted = self->kind_ == EdgeKind::Any || (self->kind_ == EdgeKind::Rising) == (event.level != 0);
        if (wanted) self->onEdge_({self->line_, event.level, arrived});
    }
    return 0;
}

}  // namespace kvcapture
