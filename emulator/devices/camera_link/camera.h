// The Camera Link camera behind a Birch's serial port. It speaks a line protocol of its own
// (emulator/README.md, "The Camera Link camera"): every command ends with a carriage return
// and gets exactly one reply line, also ending with one. Its settings are the world's: they
// outlast the board's programs, and the board's picture follows them (exposure and gain scale
// the light, the test pattern replaces the scene, the mode and size are what the link carries).
#pragma once

#include "devices/serial/serial_line.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace korvo::emulator {

struct CameraSettings {
    uint32_t exposureMicroseconds = 10000;
    uint32_t gainPercent = 100;
    bool testPattern = false;
    int32_t mode = 0;  // a Camera Link mode code (link_modes.h)
    uint32_t width = 640;
    uint32_t height = 480;
    bool operator==(const CameraSettings &) const = default;

    // The light the sensor gathers against the nominal exposure at unity gain.
    double Light() const;
};

// What the camera was last told, for the control interface.
struct CameraLog {
    std::string lastCommand;  // the last whole line, without its carriage return
    std::string lastReply;
    std::string partial;  // what has come since
    uint64_t bytesReceived = 0;
    uint64_t commands = 0;
};

class Camera : public SerialPeer {
public:
    // Longest command line; a longer one is answered "ERR LENGTH".
    static constexpr size_t kMostLine = 64;

    // `serialNumber` is the board's number, which the identity carries.
    explicit Camera(unsigned serialNumber) : serialNumber_(serialNumber) {}

    std::string Take(uint8_t byte) override;
    CameraSettings Settings() const;
    CameraLog Log() const;

private:
    // The reply to one command line, without its carriage return.
    std::string Answer(const std::string &line);

    const unsigned serialNumber_;
    mutable std::mutex mutex_;
    CameraSettings settings_;
    CameraLog log_;
    bool overlong_ = false;  // the line under way outgrew kMostLine
};

}  // namespace korvo::emulator
