/*
 * Answers the camera's line protocol a byte at a time. Take gathers bytes until a carriage return,
 * then Answer upper-cases the line, splits it into a command word and arguments, and reads or
 * changes the settings. The mutex guards settings, log and the overlong flag together, and
 * settings only change at a carriage return. Every completed line gets one reply ending in a
 * carriage return. Bytes past kMostLine are dropped, and the line ends with ERR LENGTH.
 */
#include "devices/camera_link/camera.h"

#include "devices/camera_link/link_modes.h"

#include <korvo_base/numbers.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <vector>

namespace korvo::emulator {

namespace {

constexpr uint8_t kCarriageReturn = '\r';
constexpr uint8_t kLineFeed = '\n';
constexpr uint32_t kNominalExposure = 10000;
constexpr uint32_t kUnityGain = 100;
// Exposure runs from 10 microseconds to one second, and gain from 1x to 16x in percent.
constexpr uint32_t kLeastExposure = 10, kMostExposure = 1'000'000;
constexpr uint32_t kLeastGain = 100, kMostGain = 1600;
constexpr uint32_t kLeastSide = 16, kMostSide = 4096;

const char kOk[] = "OK";
const char kUnknown[] = "ERR UNKNOWN";
const char kBadArgument[] = "ERR ARGUMENT";

std::vector<std::string> Words(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Each caller's bounds fit 32 bits, so narrowing the parsed value loses nothing once it is within
// them.
std::optional<uint32_t> Number(const std::string &text, uint32_t least, uint32_t most) {
    std::optional<uint64_t> value = base::ParseNumber(text, least, most);
    if (!value) return std::nullopt;
    return static_cast<uint32_t>(*value);
}

}  // namespace

double CameraSettings::Light() const {
    // Exposure 20000 at gain 200 gives 20000 / 10000 × 200 / 100 = 4.0; the defaults give 1.0.
    return double(exposureMicroseconds) / kNominalExposure * double(gainPercent) / kUnityGain;
}

std::string Camera::Take(uint8_t byte) {
    std::lock_guard lock(mutex_);
    ++log_.bytesReceived;
    if (byte == kLineFeed) return {};  // a terminal's line ending may carry one; it says nothing
    if (byte != kCarriageReturn) {
        // The line keeps its first 64 characters; later ones only mark it too long.
        if (log_.partial.size() < kMostLine)
            log_.partial.push_back(static_cast<char>(byte));
        else
            overlong_ = true;
        return {};
    }
    // An over-long line is still logged by its kept characters, but it is never parsed.
    log_.lastCommand = log_.partial;
    log_.partial.clear();
    log_.lastReply = overlong_ ? "ERR LENGTH" : Answer(log_.lastCommand);
    overlong_ = false;
    ++log_.commands;
    return log_.lastReply + "\r";
}

CameraSettings Camera::Settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

CameraLog Camera::Log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::string Camera::Answer(const std::string &line) {
    std::string upper = line;
    // Upper-casing makes the commands case-blind: "exp 500" acts as "EXP 500".
    std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return std::toupper(c); });
    std::vector<std::string> words = Words(upper);
    if (words.empty()) return kUnknown;
    const std::string &name = words[0];
    // A command is matched by name and argument count together, so "EXP" alone or "EXP? 5" is ERR
    // UNKNOWN. An empty line has no words and gets ERR UNKNOWN as well.
    const size_t arguments = words.size() - 1;
    CameraSettings &s = settings_;

    if (name == "ID?" && arguments == 0) return "KORVO CL-1000 SN" + std::to_string(serialNumber_);
    if (name == "EXP?" && arguments == 0) return "EXP " + std::to_string(s.exposureMicroseconds);
    if (name == "GAIN?" && arguments == 0) return "GAIN " + std::to_string(s.gainPercent);
    if (name == "TP?" && arguments == 0) return std::string("TP ") + (s.testPattern ? "1" : "0");
    if (name == "MODE?" && arguments == 0) return "MODE " + std::to_string(s.mode);
    if (name == "SIZE?" && arguments == 0) return "SIZE " + std::to_string(s.width) + " " + std::to_string(s.height);

    if (name == "EXP" && arguments == 1) {
        auto value = Number(words[1], kLeastExposure, kMostExposure);
        if (!value) return kBadArgument;
        s.exposureMicroseconds = *value;
        return kOk;
    }
    if (name == "GAIN" && arguments == 1) {
        auto value = Number(words[1], kLeastGain, kMostGain);
        if (!value) return kBadArgument;
        s.gainPercent = *value;
        return kOk;
    }
    if (name == "TP" && arguments == 1) {
        auto value = Number(words[1], 0, 1);
        if (!value) return kBadArgument;
        s.testPattern = *value == 1;
        return kOk;
    }
    if (name == "MODE" && arguments == 1) {
        auto value = Number(words[1], 0, 255);
        // The code must also be in the mode table: 1 parses within 0-255 but is refused.
        if (!value || !FindLinkMode(static_cast<int32_t>(*value))) return kBadArgument;
        s.mode = static_cast<int32_t>(*value);
        return kOk;
    }
    if (name == "SIZE" && arguments == 2) {
        // Both sides are parsed before either is set, so a bad height leaves the width unchanged
        // too.
        auto width = Number(words[1], kLeastSide, kMostSide), height = Number(words[2], kLeastSide, kMostSide);
        if (!width || !height) return kBadArgument;
        s.width = *width;
        s.height = *height;
        return kOk;
    }
    return kUnknown;
}

}  // namespace korvo::emulator
