/*
 * Reads board 0's frame count from the "stats 0" control reply, and polls it every 10 ms until
 * enough frames arrive or the count stalls.
 */
#include "board_frames.h"

#include "control_request.h"

#include <chrono>
#include <sstream>
#include <thread>

namespace korvo::bench {

uint64_t BoardFrames(const std::string &runtimeDir) {
    // A failed request reads as empty text and answers 0 frames.
    std::istringstream lines(SendControlRequest(runtimeDir, "stats 0").value_or(""));
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("frames=")) return std::stoull(line.substr(7));
    return 0;
}

bool WaitForBoardFrames(const std::string &runtimeDir, uint64_t from, uint64_t more) {
    using Clock = std::chrono::steady_clock;
    uint64_t last = BoardFrames(runtimeDir);
    for (auto lastProgress = Clock::now(); last < from + more;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const uint64_t now = BoardFrames(runtimeDir);
        if (now != last) lastProgress = Clock::now();
        // The timeout counts from the last change, not from the start, so a slow but moving stream
        // keeps waiting.
        if (Clock::now() - lastProgress > std::chrono::seconds(5)) return false;
        last = now;
    }
    return true;
}

}  // namespace korvo::bench
