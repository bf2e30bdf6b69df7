// A thread of the library, joined when its owner goes.
#pragma once

#include <system_error>
#include <thread>
#include <utility>

namespace korvo::platform {

class Thread {
public:
    template <typename Function>
    explicit Thread(Function &&function) : thread_(std::forward<Function>(function)) {}
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;
    ~Thread() { Join(); }

    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    // Lets the thread go on by itself; its owner no longer waits for it.
    void Detach() {
        if (thread_.joinable()) thread_.detach();
    }
    bool Running() const { return thread_.joinable(); }
    // True on the thread itself.
    bool IsCurrent() const { return thread_.get_id() == std::this_thread::get_id(); }

    // Asks for real-time (SCHED_FIFO) scheduling. Ordinary users are usually not allowed it:
    // the answer then carries the system's error, whose message() the caller may print, and
    // the thread goes on at its ordinary priority.
    std::error_code RequestTimeCriticalPriority();

private:
    std::thread thread_;
};

}  // namespace korvo::platform
