#include "edid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace kvcapture {
namespace {

constexpr uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr size_t kDescriptorsAt = 54;
constexpr size_t kDescriptorSize = 18;
constexpr size_t kDescriptorCount = 4;
constexpr uint8_t kMonitorNameTag = 0xFC;

// Letters of five bits each, 1 for 'A', big-endian in bytes 8 and 9.
std::string ManufacturerId(std::span<const uint8_t> block) {
    const uint16_t packed = uint16_t(block[8] << 8 | block[9]);
    std::string id;
    for (int shift : {10, 5, 0}) id += char('A' - 1 + ((packed >> shift) & 0x1F));
    return id;
}

// A descriptor whose pixel clock is not 0 is a detailed timing.
std::optional<EdidMode> DetailedTiming(std::span<const uint8_t> d) {
    const uint32_t clock10kHz = uint32_t(d[0] | d[1] << 8);
    if (clock10kHz == 0) return std::nullopt;
    const uint32_t hActive = d[2] | (d[4] & 0xF0) << 4, hBlank = d[3] | (d[4] & 0x0F) << 8;
    const uint32_t vActive = d[5] | (d[7] & 0xF0) << 4, vBlank = d[6] | (d[7] & 0x0F) << 8;
    const uint32_t totalPixels = (hActive + hBlank) * (vActive + vBlank);
    if (totalPixels == 0) return std::nullopt;
    EdidMode mode;
    mode.interlaced = (d[17] & 0x80) != 0;
    mode.width = hActive;
    // An interlaced timing counts the lines of one field; its refresh rate is the field rate.
    mode.height = mode.interlaced ? vActive * 2 : vActive;
    mode.refreshHz = clock10kHz * 10000.0 / totalPixels;
    return mode;
}

// Up to 13 characters, ended early by a line feed, padded with spaces.
std::string MonitorName(std::span<const uint8_t> d) {
    std::string name(d.begin() + 5, d.end());
    name = name.substr(0, name.find('\n'));
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

}  // namespace

std::optional<EdidSummary> DecodeEdid(std::span<const uint8_t> block) {
    if (block.size() < kEdidBlockSize || !std::equal(std::begin(kHeader), std::end(kHeader), block.begin()))
        return std::nullopt;
    block = block.first(kEdidBlockSize);
    if (std::accumulate(block.begin(), block.end(), 0u) % 256 != 0) return std::nullopt;
    EdidSummary summary;
    summary.manufacturer = ManufacturerId(block);
    summary.productCode = uint16_t(block[10] | block[11] << 8);
    summary.serialNumber = uint32_t(block[12] | block[13] << 8 | block[14] << 16 | uint32_t(block[15]) << 24);
    summary.preferred = DetailedTiming(block.subspan(kDescriptorsAt, kDescriptorSize));
    for (size_t i = 0; i < kDescriptorCount; ++i) {
        auto d = block.subspan(kDescriptorsAt + i * kDescriptorSize, kDescriptorSize);
        if (d[0] == 0 && d[1] == 0 && d[3] == kMonitorNameTag) summary.monitorName = MonitorName(d);
    }
    return summary;
}

std::string ModeText(const EdidMode &mode) {
    char rate[32];
    // Two decimals tell 59.94 from 60; a whole rate shows none.
    const double rounded = std::round(mode.refreshHz * 100) / 100;
    if (rounded == std::floor(rounded))
        std::snprintf(rate, sizeof rate, "%.0f", rounded);
    else
        std::snprintf(rate, sizeof rate, "%.2f", rounded);
    return std::to_string(mode.width) + "x" + std::to_string(mode.height) + (mode.interlaced ? "i" : "") + "@" + rate;
}

}  // namespace kvcapture
