// The frames board 0 of a running emulator has written into the host's buffers, read from its
// control socket, and a wait for more of them that gives up once they stop coming: the
// benchmarks pace their counting windows by the board's own frames.
#pragma once

#include <cstdint>
#include <string>

namespace korvo::bench {

// Frames written into the host's buffers since the emulator of `runtimeDir` started.
uint64_t BoardFrames(const std::string &runtimeDir);

// Waits until `more` frames past `from` have been written; false when none came for 5 s (the
// stream ended or never started).
bool WaitForBoardFrames(const std::string &runtimeDir, uint64_t from, uint64_t more);

}  // namespace korvo::bench
