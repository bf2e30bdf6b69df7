// Writes the guest-error lines, each whole in one write so that connections serving at
// the same time do not interleave them.
#include "driver/guest_error_log.h"

#include "base/hex.h"

#include <cstdio>

namespace korvo::emulator {

void GuestErrorLog::Refused(uint32_t code, std::string_view request, const Reply &reply) const {
    std::string what = request.empty() ? "request " + Hex(code, 8) : std::string(request) + " (" + Hex(code, 8) + ")";
    Say("refused " + what + ": error " + std::to_string(reply.error) + ", " + reply.reason);
}

void GuestErrorLog::Unsignalled(pid_t pid, int64_t handle, std::string_view why) const {
    Say("could not signal event " + std::to_string(handle) + " of process " + std::to_string(pid) + ": " +
        std::string(why));
}

void GuestErrorLog::RefusedConnection(size_t open) const {
    Say("refused a connection: " + std::to_string(open) + " are open, as many as it takes");
}

void GuestErrorLog::Say(const std::string &what) const {
    if (!enabled_) return;
    std::string line = "korvo-emulator: " + endpoint_ + " " + what + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace korvo::emulator
