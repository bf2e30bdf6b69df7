#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>

namespace korvo::platform {

std::error_code Thread::RequestTimeCriticalPriority() {
    // The middle of the real-time range: above every ordinary thread, below the kernel's
    // own real-time threads.
    sched_param parameters = {};
    parameters.sched_priority = (sched_get_priority_min(SCHED_FIFO) + sched_get_priority_max(SCHED_FIFO)) / 2;
    int error = pthread_setschedparam(thread_.native_handle(), SCHED_FIFO, &parameters);
    return std::error_code(error, std::generic_category());
}

}  // namespace korvo::platform
