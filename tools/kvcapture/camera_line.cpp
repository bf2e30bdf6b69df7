/*
 * Talks to the camera over a board's serial handle. Exchange sends one command with its carriage
 * return through Send, then ReceiveLine reads up to the next carriage return. Both use the same
 * deadline, and bytes read past a reply stay in pending_ for the next call.
 */
#include "camera_line.h"

#include <cstdio>

namespace kvcapture {
namespace {

constexpr char kLineEnd = '\r';

// Returns the time left before the deadline, clamped to 0 once it has passed, as the millisecond
// time-out the serial calls take.
uint32_t MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? uint32_t(left.count()) : 0;
}

}  // namespace

std::optional<std::string> CameraLine::Exchange(const std::string &command,
                                                std::chrono::steady_clock::time_point deadline) {
    // The reply is awaited only once the whole command has gone out.
    if (!Send(command + kLineEnd, deadline)) return std::nullopt;
    return ReceiveLine(deadline);
}

bool CameraLine::Send(const std::string &bytes, std::chrono::steady_clock::time_point deadline) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        uint32_t left = MillisecondsUntil(deadline);
        uint32_t length = uint32_t(bytes.size() - sent);
        // The library may take fewer bytes than offered and returns the count in length, so the
        // loop sends the rest with whatever time is left.
        if (left == 0 || kvSendSerial(device_, bytes.data() + sent, &length, left) != 0) break;
        sent += length;
    }
    if (sent == bytes.size()) return true;
    std::fprintf(stderr, "kvcapture: the serial line took %zu of %zu bytes before the time-out\n", sent, bytes.size());
    return false;
}

std::optional<std::string> CameraLine::ReceiveLine(std::chrono::steady_clock::time_point deadline) {
    // One byte a request: the board answers as soon as it has arrived, so the reply's end is
    // seen when it comes and nothing past it is taken from the line.
    while (pending_.find(kLineEnd) == std::string::npos) {
        uint32_t left = MillisecondsUntil(deadline);
        if (left == 0) break;
        char byte = 0;
        uint32_t length = 1;
        if (kvRecvSerial(device_, &byte, &length, left) != 0) {
            std::fprintf(stderr, "kvcapture: the board's serial port does not answer\n");
            return std::nullopt;
        }
        // A read that ends with no byte (length 0) just loops again until the deadline.
        if (length == 1) pending_ += byte;
    }
    size_t end = pending_.find(kLineEnd);
    if (end == std::string::npos) {
        std::fprintf(stderr, "kvcapture: no reply from the camera before the time-out%s%s\n",
                     pending_.empty() ? "" : "; it said only: ", pending_.c_str());
        return std::nullopt;
    }
    std::string reply = pending_.substr(0, end);
    // The carriage return is removed from pending_ along with the reply, so the next call starts
    // right after it.
    pending_.erase(0, end + 1);
    return reply;
}

}  // namespace kvcapture
