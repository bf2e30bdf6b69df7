// The guest-error report (--log guest-errors): one line on standard error for each request
// a device endpoint refuses, naming the endpoint, the request, the error code and why; and for
// each connection it refuses and each host event it cannot signal. A guest learns only the
// error code; this tells whoever runs it what the guest did wrong.
#pragma once

#include "driver/request_framing.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace korvo::emulator {

class GuestErrorLog {
public:
    // `endpoint` is the device's socket name. A log that is not enabled says nothing.
    GuestErrorLog(bool enabled, std::string endpoint) : enabled_(enabled), endpoint_(std::move(endpoint)) {}

    // `request` names the request; empty for a code the device does not know.
    void Refused(uint32_t code, std::string_view request, const Reply &reply) const;
    // The event `handle` of process `pid` could not be signalled, and why.
    void Unsignalled(pid_t pid, int64_t handle, std::string_view why) const;
    // A connection was closed at once: `open` connections are as many as the endpoint takes.
    void RefusedConnection(size_t open) const;

private:
    void Say(const std::string &what) const;

    bool enabled_;
    std::string endpoint_;
};

}  // namespace korvo::emulator
