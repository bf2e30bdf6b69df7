/*
 * Callback runs on the thread that delivers frames and shares one mutex and condition variable
 * with the test-side methods. It counts each frame and wakes waiters, parks while a hold is armed,
 * then runs any queued action with the lock dropped. The test arms RunInsideNext or HoldNext
 * before the frame comes, then waits through the Wait methods, which give up after ten seconds.
 */
#include "frame_gate.h"

#include <chrono>

namespace korvo::test {

int32_t FrameGate::Callback(void *context, const KvFrameInfo *info) {
    auto &gate = *static_cast<FrameGate *>(context);
    std::unique_lock lock(gate.mutex_);
    ++gate.frames_;
    gate.changed_.notify_all();
    if (gate.holdNext_) {
        gate.holdNext_ = false;
        gate.holding_ = true;
        gate.changed_.notify_all();
        // Only Release clears holding_, and the predicate makes any other wakeup sleep again.
        gate.changed_.wait(lock, [&] { return !gate.holding_; });
    }
    if (!gate.action_) return 0;
    // The action is taken and cleared under the lock, so one frame runs it; later frames return 0
    // until RunInsideNext arms another.
    auto action = std::move(gate.action_);
    gate.action_ = nullptr;
    lock.unlock();  // the action may wait for other threads that count frames
    const int32_t result = action(*info);
    lock.lock();
    gate.actionRan_ = true;
    gate.changed_.notify_all();
    return result;
}

void FrameGate::RunInsideNext(std::function<int32_t(const KvFrameInfo &)> action) {
    std::lock_guard guard(mutex_);
    action_ = std::move(action);
    actionRan_ = false;
}

void FrameGate::HoldNext() {
    std::lock_guard guard(mutex_);
    holdNext_ = true;
}

void FrameGate::Release() {
    std::lock_guard guard(mutex_);
    holdNext_ = false;
    holding_ = false;
    changed_.notify_all();
}

bool FrameGate::WaitForFrames(uint64_t count) {
    return WaitFor([&] { return frames_ >= count; });
}

bool FrameGate::WaitUntilActionRan() {
    return WaitFor([&] { return actionRan_; });
}

bool FrameGate::WaitUntilHeld() {
    return WaitFor([&] { return holding_; });
}

uint64_t FrameGate::Frames() {
    std::lock_guard guard(mutex_);
    return frames_;
}

bool FrameGate::WaitFor(const std::function<bool()> &condition) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), condition);
}

}  // namespace korvo::test
