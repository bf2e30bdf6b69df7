// One request to a running emulator's control socket, sent as `korvo-emulator ctl` sends it
// but without starting a process, so that a benchmark can time what the request sets off.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace korvo::bench {

// Sends `line` (no new line) to the emulator of `runtimeDir` and reads its answer to the end:
// what follows "ok" (often nothing), or nothing when the answer is not "ok".
std::optional<std::string> SendControlRequest(const std::string &runtimeDir, const std::string &line);

// The process id of the emulator that serves `runtimeDir`'s control socket, as the socket
// itself tells it; nothing when none does.
std::optional<pid_t> ControlServer(const std::string &runtimeDir);

}  // namespace korvo::bench
