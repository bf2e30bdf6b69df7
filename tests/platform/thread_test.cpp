/*
 * Starts a Thread that spins until the main thread has asked for time-critical priority, so the
 * request hits a thread that is still running. The thread then records the scheduling policy it
 * sees. A refusal must carry strerror's text and leave SCHED_OTHER in place; success must show
 * SCHED_FIFO.
 */
#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstring>

#include <gtest/gtest.h>

namespace korvo::platform {
namespace {

TEST(ThreadTest, ATimeCriticalRequestIsGrantedOrExplainedAndTheThreadGoesOn) {
    std::atomic<bool> go = false;
    std::atomic<int> policy = -1;
    bool ran = false;
    Thread thread([&] {
        while (!go) sched_yield();
        sched_param parameters;
        int own;
        pthread_getschedparam(pthread_self(), &own, &parameters);
        policy = own;
        ran = true;
    });
    std::error_code error = thread.RequestTimeCriticalPriority();
    go = true;
    thread.Join();

    // ran is a plain bool, read only after Join has ended the thread.
    EXPECT_TRUE(ran);
    if (error) {
        // Ordinary users are mostly refused; the answer is the system's own words for it.
        EXPECT_EQ(error.message(), std::strerror(error.value()));
        EXPECT_EQ(policy, SCHED_OTHER);
    } else {
        EXPECT_EQ(policy, SCHED_FIFO);
    }
}

}  // namespace
}  // namespace korvo::platform
