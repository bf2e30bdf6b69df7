// One exchange with the camera behind a board's serial port: a command line goes out with the
// carriage return the camera waits for, and its reply line comes back. The camera answers
// every command with exactly one line ending in a carriage return, so reading stops there and
// leaves whatever follows for the next exchange.
#pragma once

#include <korvo/korvo.h>

#include <chrono>
#include <optional>
#include <string>

namespace kvcapture {

class CameraLine {
public:
    explicit CameraLine(KvHandle device) : device_(device) {}

    // Sends `command` and a carriage return, then waits for the reply until `deadline`.
    // Nothing (and says why on standard error) when the line did not take the whole command
    // or no complete reply came.
    std::optional<std::string> Exchange(const std::string &command, std::chrono::steady_clock::time_point deadline);

private:
    bool Send(const std::string &bytes, std::chrono::steady_clock::time_point deadline);
    std::optional<std::string> ReceiveLine(std::chrono::steady_clock::time_point deadline);

    KvHandle device_;
    std::string pending_;  // received after the last reply's carriage return
};

}  // namespace kvcapture
