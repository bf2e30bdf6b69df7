// A destination callback for tests of what happens around frames: it counts the frames it
// sees, can run an action of the test inside the callback (on the board's service thread),
// and can hold the service thread there until the test lets it go.
#pragma once

#include <korvo/korvo.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace korvo::test {

class FrameGate {
public:
    // Install with kvSetDestCallback(dest, &FrameGate::Callback, &gate).
    static int32_t Callback(void *context, const KvFrameInfo *info);

    // The next frame's callback runs `action` once, then returns what it answers.
    void RunInsideNext(std::function<int32_t(const KvFrameInfo &)> action);
    // The next frame's callback waits until Release().
    void HoldNext();
    void Release();

    // Each false when it does not come within ten seconds.
    bool WaitForFrames(uint64_t count);
    bool WaitUntilActionRan();
    bool WaitUntilHeld();

    uint64_t Frames();

private:
    bool WaitFor(const std::function<bool()> &condition);

    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t frames_ = 0;
    std::function<int32_t(const KvFrameInfo &)> action_;
    bool actionRan_ = false;
    bool holdNext_ = false;
    bool holding_ = false;
};

}  // namespace korvo::test
