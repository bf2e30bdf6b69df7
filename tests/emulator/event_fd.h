// A host's interrupt event: a non-blocking eventfd.
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace korvo::test {

class EventFd {
public:
    EventFd() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    EventFd(const EventFd &) = delete;
    EventFd &operator=(const EventFd &) = delete;
    ~EventFd() { close(fd_); }
    int Fd() const { return fd_; }
    // The count since the last take; 0 when not signalled.
    uint64_t Take() const {
        uint64_t count = 0;
        return read(fd_, &count, sizeof count) == sizeof count ? count : 0;
    }
    bool WaitSignalled() const {
        pollfd event{fd_, POLLIN, 0};
        return poll(&event, 1, 5000) == 1;
    }

private:
    int fd_;
};

}  // namespace korvo::test
