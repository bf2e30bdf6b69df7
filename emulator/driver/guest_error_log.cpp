// Writes the guest-error lines, each whole in one write so that connections serving at
// the same time do not interleave them.
#include "driver/guest_error_log.h"

#include "base/hex.h"

#include <cstdio>

namespace korvo::emulator {

void GuestErrorLog::Refused(uint32_t code, std::string_view request, const Reply &reply) const {
    if (!enabled_) return;
    std::string what = request.empty() ? "request " + Hex(code, 8) : std::string(request) + " (" + Hex(code, 8) + ")";
    std::string line = "korvo-emulator: " + endpoint_ + " refused " + what + ": error " + std::to_string(reply.error) +
                       ", " + reply.reason + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace korvo::emulator
