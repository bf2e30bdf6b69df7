// kvcapture serial: talk to the camera behind a board's serial port, one command with its
// reply (send), or line by line from standard input (term).
#include "boards.h"
#include "camera_line.h"
#include "commands.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

namespace kvcapture {
namespace {

struct LineSettings {
    int baud = 9600;
    int dataBits = 8;
    int parity = 0;  // none
    int stopBits = 1;
};

std::optional<LineSettings> ReadLineSettings(const Options &options) {
    LineSettings line;
    long long baud = line.baud, dataBits = line.dataBits, stopBits = line.stopBits;
    if (!options.ReadNumber("--baud", 50, 921600, baud) || !options.ReadNumber("--data-bits", 5, 8, dataBits) ||
        !options.ReadNumber("--stop-bits", 1, 2, stopBits))
        return std::nullopt;
    line.baud = int(baud);
    line.dataBits = int(dataBits);
    line.stopBits = int(stopBits);
    const std::string parity = options.ValueOr("--parity", "none");
    const char *const parities[] = {"none", "odd", "even"};
    line.parity = -1;
    for (int code = 0; code < 3; ++code)
        if (parity == parities[code]) line.parity = code;
    if (line.parity < 0) {
        std::fprintf(stderr, "kvcapture: bad --parity '%s' (none, odd or even)\n", parity.c_str());
        return std::nullopt;
    }
    return line;
}

// Each command's reply has this long, from the moment the command starts out.
std::chrono::steady_clock::time_point DeadlineAfter(long long timeoutMs) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
}

int Send(CameraLine &camera, const std::string &text, long long timeoutMs) {
    auto reply = camera.Exchange(text, DeadlineAfter(timeoutMs));
    if (!reply) return kExitFailed;
    std::printf("%s\n", reply->c_str());
    return kExitDone;
}

// A line without its reply is said on standard error and the session goes on, as a person at
// the terminal would want; the exit code then tells a script that something went unanswered.
int Term(CameraLine &camera, long long timeoutMs) {
    int result = kExitDone;
    for (std::string line; std::getline(std::cin, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto reply = camera.Exchange(line, DeadlineAfter(timeoutMs));
        if (!reply) {
            result = kExitFailed;
            continue;
        }
        std::printf("%s\n", reply->c_str());
        std::fflush(stdout);  // a pipe's reader sees each reply as it comes
    }
    return result;
}

}  // namespace

int Serial(const Arguments &arguments) {
    auto options = Options::Parse(arguments, {{"--model", true},
                                              {"--index", true},
                                              {"--baud", true},
                                              {"--data-bits", true},
                                              {"--parity", true},
                                              {"--stop-bits", true},
                                              {"--timeout", true}});
    if (!options) return kExitBadRequest;
    const auto &words = options->Words();
    const bool send = words.size() == 2 && words[0] == "send";
    const bool term = words.size() == 1 && words[0] == "term";
    if (!send && !term) {
        std::fprintf(stderr, "kvcapture: serial takes 'send TEXT' or 'term'\n");
        return kExitBadRequest;
    }
    long long timeoutMs = 2000;
    auto board = ReadBoardChoice(*options);
    auto line = ReadLineSettings(*options);
    if (!board || !line || !options->ReadNumber("--timeout", 1, 3600000, timeoutMs)) return kExitBadRequest;
    OpenBoard device(*board);
    if (!device.IsOpen()) return kExitFailed;
    if (kvSetupSerial(device.Handle(), line->baud, line->dataBits, line->parity, line->stopBits) != 0) {
        std::fprintf(stderr, "kvcapture: the board refused the serial line set-up\n");
        return kExitFailed;
    }
    CameraLine camera(device.Handle());
    return send ? Send(camera, words[1], timeoutMs) : Term(camera, timeoutMs);
}

}  // namespace kvcapture
